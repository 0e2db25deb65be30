// A module built for another version of the program: its entry answers no version.
#include "core/modules/module_export.h"

TAVLINO_MODULE_ENTRY(version)
{
    (void)version;
    return nullptr;
}
