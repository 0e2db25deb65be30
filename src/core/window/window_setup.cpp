#include "core/window/window_setup.h"

#include "core/platform/screen_info.h"
#include "core/platform/window_manager.h"

namespace WindowSetup {

QSize openingSize(ScreenInfo &screens)
{
    try {
        const DisplayInfo display = screens.primaryDisplay();
        QSize room;
        if (display.visibleSize && !display.visibleSize->isEmpty())
            room = *display.visibleSize;
        else
            // A display that cannot tell its free area is asked again for its whole size.
            room = screens.primaryDisplay().size;
        if (room.width() >= kLargeSize.width() && room.height() >= kLargeSize.height())
            return kLargeSize;
        return kSmallSize;
    } catch (...) {
        // The size is the one step of start-up with a fallback: a window that opens a little
        // small beats no window at all.
        return kSmallSize;
    }
}

void setupWindow(WindowManager &window, ScreenInfo &screens)
{
    WindowOptions options;
    options.size = openingSize(screens);
    options.minimumSize = kMinimumSize;
    options.title = QString::fromLatin1(kTitle);
    options.centered = true;
    options.hideTitleBar = true;
    window.setOptions(options);
    window.showAndFocus();
}

} // namespace WindowSetup
