/*
 * Reports the primary screen's full and available size from Qt, and throws when there is no
 * screen.
 */
#include "core/platform/qt_screen_info.h"

#include "core/errors/platform_errors.h"

#include <QGuiApplication>
#include <QScreen>

DisplayInfo QtScreenInfo::primaryDisplay()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw PlatformChannelError(QStringLiteral("NoScreen"), QStringLiteral("the platform reports no display"));
    DisplayInfo info;
    info.size = screen->size();
    const QSize available = screen->availableSize();
    // An empty area leaves visibleSize unset, so callers see none instead of zero.
    if (!available.isEmpty())
        info.visibleSize = available;
    return info;
}
