#pragma once

#include <QByteArray>
#include <QList>
#include <QPainter>
#include <QSizeF>
#include <QString>

#include <functional>

// Small PDFs drawn for printing tests. Painter units are PDF points; QPdfWriter writes page
// sizes in whole points.
namespace TestPdf {

struct Page
{
    QSizeF points;
    // Paints the page; none leaves it blank.
    std::function<void(QPainter &, const QRectF &page)> paint = {};
};

QByteArray make(const QList<Page> &pages);
// `count` pages of one size, each filled with `fill` (transparent: nothing drawn).
QByteArray plain(QSizeF points, QColor fill = Qt::transparent, int count = 1);
// A QR code of `text`, black modules on white, filling `where`.
void drawQr(QPainter &painter, const QString &text, const QRectF &where);

inline constexpr double kPointsPerMm = 72.0 / 25.4;

} // namespace TestPdf
