#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

// Reads a TSPL job back into the labels a label printer would print, written from the command
// language and not from our encoder. Text commands end with CR LF; BITMAP carries binary rows.
// An unknown command or a short bitmap is a failure (std::runtime_error).
namespace TsplDecoder {

struct Label
{
    // The command lines that built this label, up to and including PRINT ("BITMAP 0,0,50,240,0"
    // stands for the command with its data).
    QStringList commands;
    int widthMm = 0;
    int heightMm = 0;
    // The label at 8 dots per millimetre, black where a dot prints.
    QImage image;
};

// `inverted`: the printer prints where a bitmap bit is 1 (the polarity the flip setting
// serves); otherwise a 0 bit prints, as TSPL defines.
QList<Label> decode(const QByteArray &job, bool inverted = false);

} // namespace TsplDecoder
