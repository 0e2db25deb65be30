#pragma once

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
