// A stand-in module: the entry every module of the program exports, for the loader the app
// library opens its modules with. Its interface is a number, given to version 1 only.
#include "core/modules/module_export.h"

TAVLINO_MODULE_ENTRY(version)
{
    static int interface = 42;
    return version == 1 ? &interface : nullptr;
}
