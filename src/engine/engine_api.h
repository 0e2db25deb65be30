#ifndef TAVLINO_ENGINE_API_H
#define TAVLINO_ENGINE_API_H

/*
 * The UI engine as the program sees it: a plain C interface, so that the Windows host (built
 * without Qt, by another compiler) and the Linux launcher can start the application without
 * knowing how it draws. The app library implements it with Qt; the Windows test tree has a
 * stand-in engine with the same entry points.
 *
 * Ownership: an engine is handed to the view controller that is made over it; destroying the
 * controller ends the view and the engine. Everything runs on the thread that made the engine.
 */

#include <stddef.h>
#include <stdint.h>

/* Beside this header: the Windows host includes it from the engine folder itself. */
#include "engine_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Paths are wide on Windows, as the system hands them out, and UTF-8 elsewhere. */
#if defined(_WIN32)
typedef wchar_t TavlinoPathChar;
#else
typedef char TavlinoPathChar;
#endif

/* The folder inside the data folder that holds the engine's assets. */
#define TAVLINO_ENGINE_ASSETS_FOLDER "assets"

typedef struct TavlinoEngine TavlinoEngine;
typedef struct TavlinoViewController TavlinoViewController;
typedef struct TavlinoView TavlinoView;
typedef struct TavlinoPluginRegistrar TavlinoPluginRegistrar;

/* What an engine starts from. `entry_arguments` may be null when `entry_argument_count` is 0. */
typedef struct TavlinoEngineProperties {
    const TavlinoPathChar *assets_path;
    const TavlinoPathChar *icu_data_path;
    const TavlinoPathChar *code_path;
    /* UTF-8; null or empty runs the application code's default entry. */
    const char *entry_point;
    int entry_argument_count;
    /* UTF-8 texts, handed to the application's entry in order. */
    const char **entry_arguments;
} TavlinoEngineProperties;

typedef void (*TavlinoNextFrameCallback)(void *user_data);

/* Starts an engine, or gives null when it cannot (for one, when the code path names nothing). */
TAVLINO_ENGINE_API TavlinoEngine *tavlino_engine_create(const TavlinoEngineProperties *properties);

/* A controller whose view is `width` x `height` physical pixels. It takes the engine over
 * whatever the result; null when nothing could be made. */
TAVLINO_ENGINE_API TavlinoViewController *tavlino_view_controller_create(int width, int height,
                                                                        TavlinoEngine *engine);

/* The engine and the view of a controller; either may be null when starting failed. */
TAVLINO_ENGINE_API TavlinoEngine *tavlino_view_controller_engine(TavlinoViewController *controller);
TAVLINO_ENGINE_API TavlinoView *tavlino_view_controller_view(TavlinoViewController *controller);

/* Releases the view and the engine. */
TAVLINO_ENGINE_API void tavlino_view_controller_destroy(TavlinoViewController *controller);

/* Schedules a new frame of the view. */
TAVLINO_ENGINE_API void tavlino_view_controller_force_redraw(TavlinoViewController *controller);

/* Offers a message of the top-level window to the engine before the window handles it. Gives
 * non-zero when the engine handled it, with its result in `result`. The types are those of a
 * Windows message: window handle, message number, word and long parameters. */
TAVLINO_ENGINE_API int tavlino_view_controller_handle_top_level_message(
    TavlinoViewController *controller, void *window, uint32_t message, uintptr_t wparam,
    intptr_t lparam, intptr_t *result);

/* The native window of the view (a window handle on Windows). */
TAVLINO_ENGINE_API void *tavlino_view_native_window(TavlinoView *view);

/* For a launcher whose view is its top-level window: shows it and gives it the focus. */
TAVLINO_ENGINE_API void tavlino_view_show(TavlinoView *view);

/* The registrar through which the plug-in registered under `name` reaches the engine. */
TAVLINO_ENGINE_API TavlinoPluginRegistrar *tavlino_engine_plugin_registrar(TavlinoEngine *engine,
                                                                           const char *name);

/* `callback` runs once, on the engine's thread, after the next frame has been drawn. Gives
 * non-zero when it was set. */
TAVLINO_ENGINE_API int tavlino_engine_set_next_frame_callback(TavlinoEngine *engine,
                                                             TavlinoNextFrameCallback callback,
                                                             void *user_data);

/* The engine reads the system's fonts again (after fonts were installed or removed). */
TAVLINO_ENGINE_API void tavlino_engine_reload_system_fonts(TavlinoEngine *engine);

/* Runs the engine's own event loop until its view is closed; the loop's exit code. For a
 * launcher that has no loop of its own (the Windows host runs the system's). */
TAVLINO_ENGINE_API int tavlino_engine_run_loop(TavlinoEngine *engine);

/* The DPI of a monitor (a monitor handle on Windows); 96 when it cannot be told. */
TAVLINO_ENGINE_API unsigned tavlino_monitor_dpi(void *monitor);

/* After the process's standard output and error were pointed somewhere else (a console opened
 * late), the engine points its own output streams there too. */
TAVLINO_ENGINE_API void tavlino_resync_output_streams(void);

#ifdef __cplusplus
}
#endif

#endif
