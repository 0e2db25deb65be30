#include "core/theme/app_fonts.h"

#include <QDir>
#include <QFontDatabase>

#include <cstdio>

namespace AppFonts {

bool ensureLoaded()
{
    static const bool loaded = [] {
        const QStringList files = QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf")});
        bool ok = !files.isEmpty();
        if (files.isEmpty())
            std::fputs("Tavlino error: no built-in fonts found under :/fonts\n", stdout);
        for (const QString &file : files) {
            if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + file) < 0) {
                std::fprintf(stdout, "Tavlino error: font %s could not be registered\n", qPrintable(file));
                ok = false;
            }
        }
        return ok;
    }();
    return loaded;
}

QStringList textFamilies()
{
    return {cairo, arabicFallback};
}

} // namespace AppFonts
