// A stand-in plug-in: its registration entry writes its name and the registrar's to the log.
// Built once per plug-in, with TAVLINO_PLUGIN set to the plug-in's name.
#include "standin.h"

#define TAVLINO_TEXT2(x) #x
#define TAVLINO_TEXT(x) TAVLINO_TEXT2(x)
#define TAVLINO_JOIN2(a, b) a##b
#define TAVLINO_JOIN(a, b) TAVLINO_JOIN2(a, b)

extern "C" __declspec(dllexport) void TAVLINO_JOIN(TAVLINO_PLUGIN, _register)(TavlinoPluginRegistrar *registrar)
{
    standin::log(std::string("plugin ") + TAVLINO_TEXT(TAVLINO_PLUGIN) + " registered with "
                 + (registrar ? registrar->name : std::string("no registrar")));
}
