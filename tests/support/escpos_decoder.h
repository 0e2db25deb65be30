#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

// Reads an ESC/POS job back into what a receipt printer would do with it, written from the
// command set and not from our encoder, so the two can check each other. Knows the commands a
// raster job uses; any other byte is a failure (std::runtime_error naming its offset).
namespace EscPosDecoder {

struct Print
{
    // In order: "init", "align 1", "cancel kanji", "raster 72x407", "feed lines 2", "LF", "cut 48".
    QStringList commands;
    // Each raster image as printed: black dots on white, Format_Mono.
    QList<QImage> rasters;
    // The rasters stacked top to bottom, centred on the widest, as the paper comes out.
    QImage paper() const;
};

Print decode(const QByteArray &job);

} // namespace EscPosDecoder
