#pragma once

// The Windows application identity: the maker's and the product's names, reverse-domain.
inline constexpr wchar_t kAppUserModelId[] = L"com.tavlino.tavlino";

// The whole life of the program: prepares the process, opens the main window over the engine
// and runs the message loop until the window is gone. The process's exit code: 0 after a
// normal end, 1 when the window or the engine's view cannot be made.
int RunHost();
