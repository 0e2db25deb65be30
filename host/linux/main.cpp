// The program on Linux: the same steps as the Windows host, with the engine's own loop in place
// of the system's. It knows the application only through the engine interface of the library
// in the data folder beside it.
#include "engine/engine_api.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The engine's entry points, looked up by name in the library.
struct Engine
{
    decltype(&tavlino_engine_create) create = nullptr;
    decltype(&tavlino_view_controller_create) createController = nullptr;
    decltype(&tavlino_view_controller_engine) controllerEngine = nullptr;
    decltype(&tavlino_view_controller_view) controllerView = nullptr;
    decltype(&tavlino_view_controller_destroy) destroyController = nullptr;
    decltype(&tavlino_view_controller_force_redraw) forceRedraw = nullptr;
    decltype(&tavlino_view_show) showView = nullptr;
    decltype(&tavlino_engine_set_next_frame_callback) setNextFrameCallback = nullptr;
    decltype(&tavlino_engine_run_loop) runLoop = nullptr;
};

template <typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        std::fprintf(stderr, "tavlino: the engine has no %s\n", name);
    return function != nullptr;
}

bool resolveAll(void *library, Engine &engine)
{
    // Every name is looked up, so that the message lists all that is missing.
    bool ok = true;
    ok &= resolve(library, "tavlino_engine_create", engine.create);
    ok &= resolve(library, "tavlino_view_controller_create", engine.createController);
    ok &= resolve(library, "tavlino_view_controller_engine", engine.controllerEngine);
    ok &= resolve(library, "tavlino_view_controller_view", engine.controllerView);
    ok &= resolve(library, "tavlino_view_controller_destroy", engine.destroyController);
    ok &= resolve(library, "tavlino_view_controller_force_redraw", engine.forceRedraw);
    ok &= resolve(library, "tavlino_view_show", engine.showView);
    ok &= resolve(library, "tavlino_engine_set_next_frame_callback", engine.setNextFrameCallback);
    ok &= resolve(library, "tavlino_engine_run_loop", engine.runLoop);
    return ok;
}

// The folder the program lies in, whatever folder it was started from; empty if unknown.
std::string programFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (size_t(length) < buffer.size()) {
            const std::string path(buffer.data(), size_t(length));
            const size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            const unsigned lo = k == 1 ? low : 0x80;
            const unsigned hi = k == 1 ? high : 0xBF;
            if (next < lo || next > hi)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

struct Shown
{
    const Engine *engine;
    TavlinoView *view;
};

void showWhenFramed(void *data)
{
    const Shown *shown = static_cast<const Shown *>(data);
    shown->engine->showView(shown->view);
}

int run(int argc, char **argv)
{
    const std::string folder = programFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "tavlino: cannot tell where the program lies\n");
        return 1;
    }
    // The data folder lies beside the program, not in whatever folder it was started from.
    const std::string data = folder + "/data";
    const std::string assets = data + "/" + TAVLINO_ENGINE_ASSETS_FOLDER;
    const std::string icuData = data + "/icudtl.dat";
    const std::string code = data + "/app.so";

    // Bound lazily, as a library linked at build time would be: resolving every symbol of the
    // application up front would only slow the start.
    void *library = dlopen(code.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "tavlino: cannot load the application: %s\n", dlerror());
        return 1;
    }
    Engine engine;
    if (!resolveAll(library, engine))
        return 1;

    // Arguments reach the application as UTF-8, as on Windows; one that is not becomes empty.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(isUtf8(argv[i]) ? argv[i] : "");
    std::vector<const char *> pointers;
    for (const std::string &argument : arguments)
        pointers.push_back(argument.c_str());

    TavlinoEngineProperties properties{};
    properties.assets_path = assets.c_str();
    properties.icu_data_path = icuData.c_str();
    properties.code_path = code.c_str();
    properties.entry_point = "";
    properties.entry_argument_count = int(pointers.size());
    properties.entry_arguments = pointers.empty() ? nullptr : pointers.data();

    TavlinoViewController *controller = engine.createController(kWidth, kHeight, engine.create(&properties));
    TavlinoEngine *started = engine.controllerEngine(controller);
    TavlinoView *view = engine.controllerView(controller);
    if (!started || !view) {
        std::fprintf(stderr, "tavlino: the engine could not make its view\n");
        engine.destroyController(controller);
        return 1;
    }
    Shown shown{&engine, view};
    engine.setNextFrameCallback(started, &showWhenFramed, &shown);
    engine.forceRedraw(controller);
    engine.runLoop(started);
    engine.destroyController(controller);
    // The library stays loaded: the toolkit may still run exit handlers of its own.
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return run(argc, argv);
}
