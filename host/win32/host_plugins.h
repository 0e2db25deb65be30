#pragma once

struct TavlinoEngine;

// Hands each platform plug-in the engine's registrar under its name, in a fixed order.
void RegisterHostPlugins(TavlinoEngine *engine);
