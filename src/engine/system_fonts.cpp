#include "engine/system_fonts.h"

#include <QFontDatabase>
#include <QString>

#if !defined(_WIN32)
#include <fontconfig/fontconfig.h>
#endif

namespace SystemFonts {

std::thread readAhead()
{
#if !defined(_WIN32)
    // Fontconfig keeps one current configuration per process, loaded by the first call that
    // needs it; a thread that asks meanwhile loads one of its own and drops it, so a caller
    // that does not wait for this thread is only slower, never wrong.
    return std::thread([] { FcInit(); });
#else
    return {};
#endif
}

void reload()
{
#if !defined(_WIN32)
    // Fontconfig looks at its folders again only now and then; a font installed a moment ago
    // needs the configuration read afresh.
    FcInitReinitialize();
#endif
    // The toolkit has no call of its own for this, but it rebuilds its whole font database (the
    // system's fonts read again, the application's own registered anew) whenever an application
    // font is removed: add one and take it away again.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIconsRound.ttf"));
    if (id >= 0)
        QFontDatabase::removeApplicationFont(id);
}

} // namespace SystemFonts
