#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class AppLocalizations;
class QPainter;

// How a stock figure reads at a glance.
enum class StockLevel { ok, low, out, negative };

// Within this of zero a figure counts as nothing left: weighed stock is kept to three decimals.
inline constexpr double kStockTolerance = 0.0005;

StockLevel stockLevel(double quantity, double threshold);

// The small badge of a stock figure.
struct Pill
{
    QString text;
    QColor foreground;
    QColor background;
    std::optional<char16_t> icon;
    std::optional<QColor> iconColor;
    // The white alert mark in place of the icon.
    bool alert = false;
    QString tooltip;
};

Pill stockPill(const AppLocalizations &l10n, double quantity, double threshold);

// Drawing a pill where there is no widget per row (the product list).
namespace PillPainter {
QSize size(const Pill &pill);
// Paints the pill with its leading edge at `start` (the left, or the right in right-to-left
// text) and vertically centred on `centreY`; returns the rectangle it took.
QRect paint(QPainter &painter, const Pill &pill, QPoint start, bool rightToLeft);
} // namespace PillPainter

// A pill as a widget, for the few places that show one per line (the cart).
class StockPillView final : public QWidget
{
    Q_OBJECT
public:
    explicit StockPillView(Pill pill, QWidget *parent = nullptr);
    const Pill &pill() const { return m_pill; }
    void setPill(Pill pill);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Pill m_pill;
};
