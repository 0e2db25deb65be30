#include "core/theme/app_fonts.h"

#include <QDir>
#include <QFontDatabase>

#include <cstdio>

namespace AppFonts {

bool ensureLoaded()
{
    static const bool loaded = [] {
        // Only the faces the window draws with. The document fonts built in beside them are
        // registered by the printed documents themselves, from copies made fit for a PDF's text
        // layer; a second, unaltered registration here would only give the same family twice
        // (which copy a document then got was the font database's choice) and cost every start
        // the reading of about a megabyte of fonts that no screen shows.
        const QStringList files =
            QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("Cairo_*.ttf"), QStringLiteral("MaterialIconsRound.ttf")});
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
