#pragma once

// The printers interface as an older build passed it: the question asked once a system dialog
// is answered was a plain function then. A module built with this header is a module of
// another version (tests/core/modules).
using StillWanted = bool (*)();
