// A stand-in for the application library, for checking the launcher alone: it implements the
// engine interface by writing each call to the file named by TAVLINO_STANDIN_LOG. Its view
// "draws" its first frame when the loop runs, then the loop ends as if the view was closed.
// TAVLINO_STANDIN_FAIL=engine or =view makes that step fail.
#include "engine/engine_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct TavlinoEngine
{
    TavlinoNextFrameCallback callback = nullptr;
    void *data = nullptr;
};
// Empty because only its address is used: null means there is no view.
struct TavlinoView
{
};
// Owns its engine, which is deleted with it, but not the view, which is the one static object
// below.
struct TavlinoViewController
{
    TavlinoEngine *engine = nullptr;
    TavlinoView *view = nullptr;
};

namespace {

// Opens and closes the file for each line, so what was logged is on disk however the process ends.
// Without the variable nothing is written.
void log(const std::string &line)
{
    const char *path = std::getenv("TAVLINO_STANDIN_LOG");
    if (!path)
        return;
    if (FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

bool failing(const char *step)
{
    const char *fail = std::getenv("TAVLINO_STANDIN_FAIL");
    return fail && std::strcmp(fail, step) == 0;
}

TavlinoView theView;

} // namespace

extern "C" {

TavlinoEngine *tavlino_engine_create(const TavlinoEngineProperties *properties)
{
    // Logged before the failure check, so a refused engine still leaves its line. A null entry
    // point is written as empty, and "(none)" tells a null argument list from an empty one.
    log(std::string("create_engine assets=") + properties->assets_path + " icu=" + properties->icu_data_path
        + " code=" + properties->code_path + " entry=" + (properties->entry_point ? properties->entry_point : "")
        + " arguments=" + std::to_string(properties->entry_argument_count)
        + (properties->entry_arguments ? "" : " (none)"));
    for (int i = 0; i < properties->entry_argument_count; ++i)
        log("argument " + std::to_string(i + 1) + ": " + properties->entry_arguments[i]);
    return failing("engine") ? nullptr : new TavlinoEngine;
}

// Returns a controller even for a null engine or a failed view; the caller learns of either by
// asking for the view and getting null.
TavlinoViewController *tavlino_view_controller_create(int width, int height, TavlinoEngine *engine)
{
    log("create_view_controller " + std::to_string(width) + "x" + std::to_string(height));
    auto *controller = new TavlinoViewController;
    controller->engine = engine;
    controller->view = engine && !failing("view") ? &theView : nullptr;
    return controller;
}

TavlinoEngine *tavlino_view_controller_engine(TavlinoViewController *controller)
{
    return controller->engine;
}

TavlinoView *tavlino_view_controller_view(TavlinoViewController *controller)
{
    return controller->view;
}

void tavlino_view_controller_destroy(TavlinoViewController *controller)
{
    log("destroy_view_controller");
    // Takes the engine along, so the caller must not free it separately. Deleting a null engine
    // does nothing.
    delete controller->engine;
    delete controller;
}

void tavlino_view_controller_force_redraw(TavlinoViewController *)
{
    log("force_redraw");
}

void tavlino_view_show(TavlinoView *)
{
    log("show_view");
}

// Only stores the callback; run_loop calls it later, so it has to be set before the loop starts.
int tavlino_engine_set_next_frame_callback(TavlinoEngine *engine, TavlinoNextFrameCallback callback, void *data)
{
    log("set_next_frame_callback");
    engine->callback = callback;
    engine->data = data;
    return 1;
}

#ifndef TAVLINO_STANDIN_WITHOUT_LOOP
// Runs the callback once, between "frame" and "view_closed", then returns instead of waiting for
// events. Building with TAVLINO_STANDIN_WITHOUT_LOOP leaves this function out, which gives a
// library with an entry point missing.
int tavlino_engine_run_loop(TavlinoEngine *engine)
{
    log("run_loop");
    log("frame");
    if (engine->callback)
        engine->callback(engine->data);
    log("view_closed");
    return 0;
}
#endif

} // extern "C"
