#pragma once

#include "core/printing/sticker_fit.h"

#include <QString>

#include <stdexcept>

// A page that the printer's own byte format cannot carry: an ESC/POS raster image states its
// height in two bytes, so a page taller than 65,535 dots (about 8 m of receipt paper) would be
// sent with a wrong height and garble the job. It is refused before any byte leaves.
class PageTooLongError : public std::runtime_error
{
public:
    PageTooLongError(int page, qint64 heightDots)
        : std::runtime_error(QStringLiteral("page %1 is %2 dots tall").arg(page).arg(heightDots).toStdString()),
          m_page(page), m_heightDots(heightDots)
    {
    }

    // Counted from 1.
    int page() const { return m_page; }
    qint64 heightDots() const { return m_heightDots; }

private:
    int m_page;
    qint64 m_heightDots;
};

// A receipt width that leaves no room for anything between the margins (a left margin as
// wide as the paper, say). Refused before any layout, with both figures in the message.
class ReceiptWidthError : public std::invalid_argument
{
public:
    ReceiptWidthError(int widthMm, double leftMm)
        : std::invalid_argument(QStringLiteral("a %1 mm receipt with a %2 mm left margin leaves no room to print")
                                    .arg(widthMm)
                                    .arg(leftMm)
                                    .toStdString())
    {
    }
};

// Stickers whose codes would not scan on the sticker size they were to be printed on. Refused
// before any byte leaves: a job of stickers that look right and cannot be read is worse than
// none, and nobody would learn why until the till failed to read them.
class StickerFitError : public std::runtime_error
{
public:
    explicit StickerFitError(StickerFit::Report report)
        : std::runtime_error(QStringLiteral("%1 code(s) too long for a %2 x %3 mm sticker")
                                 .arg(report.misfits.size())
                                 .arg(report.size.widthMm)
                                 .arg(report.size.heightMm)
                                 .toStdString()),
          m_report(std::move(report))
    {
    }

    const StickerFit::Report &report() const { return m_report; }

private:
    StickerFit::Report m_report;
};
