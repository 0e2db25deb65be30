#include "host_entry.h"

#include <windows.h>

// The arguments are read again from the process's command line, where they stand in full.
int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    return RunHost();
}
