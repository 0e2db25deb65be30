/*
 * Walks a fixed table of name and entry pairs, asks the engine for the registrar kept under each
 * name and passes it at once to that plug-in's registration entry. One entry returns before the
 * next registrar is requested, so the order of the rows is the order of registration.
 */
#include "host_plugins.h"

#include "engine_api.h"

// Each plug-in library's registration entry, bound by name when the program is loaded.
extern "C" {
__declspec(dllimport) void tavlino_connectivity_register(TavlinoPluginRegistrar *registrar);
__declspec(dllimport) void tavlino_file_drop_register(TavlinoPluginRegistrar *registrar);
__declspec(dllimport) void tavlino_file_dialogs_register(TavlinoPluginRegistrar *registrar);
__declspec(dllimport) void tavlino_secure_store_register(TavlinoPluginRegistrar *registrar);
__declspec(dllimport) void tavlino_bluetooth_print_register(TavlinoPluginRegistrar *registrar);
__declspec(dllimport) void tavlino_printing_register(TavlinoPluginRegistrar *registrar);
__declspec(dllimport) void tavlino_screens_register(TavlinoPluginRegistrar *registrar);
__declspec(dllimport) void tavlino_open_url_register(TavlinoPluginRegistrar *registrar);
__declspec(dllimport) void tavlino_window_control_register(TavlinoPluginRegistrar *registrar);
}

namespace {

struct HostPlugin
{
    // Names the registrar in the engine, spelled apart from the library's own symbol:
    // TavlinoOpenUrl goes with tavlino_open_url_register.
    const char *name;
    void (*registerWith)(TavlinoPluginRegistrar *registrar);
};

// The order is part of the contract with the application: connectivity first, the window last.
const HostPlugin kHostPlugins[] = {
    {"TavlinoConnectivity", &tavlino_connectivity_register},
    {"TavlinoFileDrop", &tavlino_file_drop_register},
    {"TavlinoFileDialogs", &tavlino_file_dialogs_register},
    {"TavlinoSecureStore", &tavlino_secure_store_register},
    {"TavlinoBluetoothPrint", &tavlino_bluetooth_print_register},
    {"TavlinoPrinting", &tavlino_printing_register},
    {"TavlinoScreens", &tavlino_screens_register},
    {"TavlinoOpenUrl", &tavlino_open_url_register},
    {"TavlinoWindowControl", &tavlino_window_control_register},
};

} // namespace

// Needs a live engine, since every registrar comes from it. A new plug-in takes both an imported
// declaration and a row in the table.
void RegisterHostPlugins(TavlinoEngine *engine)
{
    for (const HostPlugin &plugin : kHostPlugins)
        plugin.registerWith(tavlino_engine_plugin_registrar(engine, plugin.name));
}
