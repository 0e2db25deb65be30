// The engine interface over Qt. The engine is the toolkit's application object; its view is the
// application's root window, made hidden at the size the host asks for; a frame is drawn when
// any widget of that window is painted.
#include "engine/engine_api.h"

#include "app/app_main.h"
#include "core/utils/large_blocks.h"
#include "engine/system_fonts.h"

#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(_WIN32)
#include <shellscalingapi.h>
#include <windows.h>
#endif

struct TavlinoPluginRegistrar
{
    std::string name;
};

struct TavlinoView
{
    QPointer<QWidget> window;
};

namespace {

QString pathText(const TavlinoPathChar *path)
{
    if (!path)
        return {};
#if defined(_WIN32)
    return QString::fromWCharArray(path);
#else
    return QString::fromUtf8(path);
#endif
}

// Fires a callback once, on the loop, after the first paint of any widget of `window` that
// comes after it was made.
class NextFrame final : public QObject
{
public:
    NextFrame(QWidget *window, TavlinoNextFrameCallback callback, void *data)
        : QObject(window), m_window(window), m_callback(callback), m_data(data)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_callback && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            // The frame is on screen only once the paint has returned.
            QTimer::singleShot(0, this, [this] {
                const TavlinoNextFrameCallback callback = m_callback;
                m_callback = nullptr;
                callback(m_data);
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    TavlinoNextFrameCallback m_callback;
    void *m_data;
};

} // namespace

struct TavlinoEngine
{
    // The toolkit keeps pointers to these for the life of the application object.
    int argc = 1;
    std::string programName = "tavlino";
    std::vector<char *> argv;
    // Joined when the engine goes, after the application object.
    std::thread fontsReadAhead;
    std::unique_ptr<AppMain::Application> application;

    QString assetsPath;
    QString icuDataPath;
    QString codePath;
    std::vector<std::string> entryArguments;
    std::map<std::string, std::unique_ptr<TavlinoPluginRegistrar>> registrars;
    std::unique_ptr<AppMain::Instance> instance;
    QPointer<NextFrame> nextFrame;

    ~TavlinoEngine()
    {
        // Widgets and services go before the application object they live in.
        delete nextFrame.data();
        instance.reset();
        application.reset();
        if (fontsReadAhead.joinable())
            fontsReadAhead.join();
    }
};

struct TavlinoViewController
{
    std::unique_ptr<TavlinoEngine> engine;
    std::unique_ptr<TavlinoView> view;
};

extern "C" {

namespace {

// glibc gives threads that allocate at once heaps of their own, up to eight per core, and memory
// freed in one of them serves only the threads that use it. The catalogue is built and freed on
// workers while the loop holds the till: a rebuild after a sync then took fresh memory in the
// workers' heaps while tens of megabytes lay free in the loop's, and the process held both. Two
// heaps keep the loop's allocations apart from the workers' without leaving memory stranded.
// Set before the first thread starts; nothing to do with other allocators.
void keepHeapsSmall()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    // Large blocks (a build's lists and buffers) come from the system and go straight back to it
    // when freed. Left to itself, glibc raises this bound after each large free, and the next
    // build's lists then come from the heap and stay resident there after the build. The trim
    // bound is glibc's own starting value, said here so that whoever moves both for a while puts
    // back these.
    LargeBlocks::setProcessBounds({.mmapThreshold = 256 * 1024, .trimThreshold = 128 * 1024});
#endif
}

} // namespace

TavlinoEngine *tavlino_engine_create(const TavlinoEngineProperties *properties)
{
    if (!properties || QCoreApplication::instance())
        return nullptr;
    auto engine = std::make_unique<TavlinoEngine>();
    engine->assetsPath = pathText(properties->assets_path);
    engine->icuDataPath = pathText(properties->icu_data_path);
    engine->codePath = pathText(properties->code_path);
    // The application code is this library; a code path that names nothing means the program
    // was laid out wrongly, and starting anyway would hide it.
    if (!QFileInfo(engine->codePath).isFile())
        return nullptr;
    for (int i = 0; i < properties->entry_argument_count && properties->entry_arguments; ++i)
        engine->entryArguments.emplace_back(properties->entry_arguments[i] ? properties->entry_arguments[i] : "");
    // The application's entry ignores its arguments: the toolkit is given none of them either,
    // so that a text on the command line cannot switch the toolkit's own options.
    engine->argv = {engine->programName.data(), nullptr};
    keepHeapsSmall();
    // Read while the toolkit starts up.
    engine->fontsReadAhead = SystemFonts::readAhead();
    engine->application = std::make_unique<AppMain::Application>(engine->argc, engine->argv.data());
    return engine.release();
}

TavlinoViewController *tavlino_view_controller_create(int width, int height, TavlinoEngine *engine)
{
    auto controller = std::make_unique<TavlinoViewController>();
    controller->engine.reset(engine);
    if (!engine)
        return controller.release();
    // The application's theme registers its fonts first thing, and the toolkit then needs the
    // system's font configuration: read by now on the other thread, not read a second time here.
    if (engine->fontsReadAhead.joinable())
        engine->fontsReadAhead.join();
    engine->instance = AppMain::Instance::start(QSize(width, height));
    if (engine->instance)
        controller->view = std::make_unique<TavlinoView>(TavlinoView{engine->instance->window()});
    return controller.release();
}

TavlinoEngine *tavlino_view_controller_engine(TavlinoViewController *controller)
{
    return controller ? controller->engine.get() : nullptr;
}

TavlinoView *tavlino_view_controller_view(TavlinoViewController *controller)
{
    return controller ? controller->view.get() : nullptr;
}

void tavlino_view_controller_destroy(TavlinoViewController *controller)
{
    delete controller;
}

void tavlino_view_controller_force_redraw(TavlinoViewController *controller)
{
    if (controller && controller->view && controller->view->window)
        controller->view->window->update();
}

int tavlino_view_controller_handle_top_level_message(TavlinoViewController *, void *, uint32_t, uintptr_t,
                                                     intptr_t, intptr_t *)
{
    // The toolkit reads its own window's messages; nothing of the host's needs it first.
    return 0;
}

void *tavlino_view_native_window(TavlinoView *view)
{
    if (!view || !view->window)
        return nullptr;
    return reinterpret_cast<void *>(view->window->winId());
}

void tavlino_view_show(TavlinoView *view)
{
    if (!view || !view->window)
        return;
    view->window->show();
    view->window->raise();
    view->window->activateWindow();
}

TavlinoPluginRegistrar *tavlino_engine_plugin_registrar(TavlinoEngine *engine, const char *name)
{
    if (!engine || !name)
        return nullptr;
    std::unique_ptr<TavlinoPluginRegistrar> &registrar = engine->registrars[name];
    if (!registrar)
        registrar = std::make_unique<TavlinoPluginRegistrar>(TavlinoPluginRegistrar{name});
    return registrar.get();
}

int tavlino_engine_set_next_frame_callback(TavlinoEngine *engine, TavlinoNextFrameCallback callback,
                                           void *user_data)
{
    if (!engine || !callback || !engine->instance)
        return 0;
    delete engine->nextFrame.data();
    engine->nextFrame = new NextFrame(engine->instance->window(), callback, user_data);
    return 1;
}

void tavlino_engine_reload_system_fonts(TavlinoEngine *engine)
{
    if (engine && engine->application)
        SystemFonts::reload();
}

int tavlino_engine_run_loop(TavlinoEngine *engine)
{
    if (!engine || !engine->application)
        return 1;
    return QApplication::exec();
}

unsigned tavlino_monitor_dpi(void *monitor)
{
#if defined(_WIN32)
    UINT x = 0;
    UINT y = 0;
    if (monitor && SUCCEEDED(GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y)))
        return x;
    return 96;
#else
    (void)monitor;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    return unsigned(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
#endif
}

void tavlino_resync_output_streams(void)
{
    // The application writes its diagnostic lines through C stdio; C++ streams follow it.
    std::ios::sync_with_stdio(true);
    std::fflush(stdout);
    std::fflush(stderr);
}

} // extern "C"
