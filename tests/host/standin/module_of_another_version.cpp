// A printers module of an older build: compiled with the interface headers as they were then
// (older_interface/ before the tree's own), its entry answers the version those headers make,
// as the real module's entry does with today's.
#include "core/modules/module_export.h"
#include "core/modules/printers_module.h"

TAVLINO_MODULE_ENTRY(version)
{
    // Never handed out: no build of today's interface asks for its version.
    static int printers = 0;
    return version == PrintersModule::kVersion ? &printers : nullptr;
}
