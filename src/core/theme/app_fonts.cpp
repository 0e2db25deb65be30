#include "core/theme/app_fonts.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>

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
        static constexpr const char *kWindowFaces[] = {
            "Cairo_400Regular.ttf", "Cairo_500Medium.ttf", "Cairo_600SemiBold.ttf", "Cairo_700Bold.ttf",
            "Cairo_800ExtraBold.ttf", "MaterialIconsRound.ttf"};
        bool ok = true;
        for (const char *file : kWindowFaces) {
            const QResource resource(QStringLiteral(":/fonts/") + QLatin1String(file));
            // Built in uncompressed: the font database reads each face where it lies in the
            // library, only the tables it needs, rather than a copy of the whole file made first.
            const QByteArray face = !resource.isValid() ? QByteArray()
                                    : resource.compressionAlgorithm() == QResource::NoCompression
                                        ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                                                  qsizetype(resource.size()))
                                        : resource.uncompressedData();
            if (face.isEmpty() || QFontDatabase::addApplicationFontFromData(face) < 0) {
                std::fprintf(stdout, "Tavlino error: font %s could not be registered\n", file);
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
