/*
 * Lays out figure cards and keeps their size in step with the width. The constructor makes the
 * cards once; place() then sets their height on each resize and moves them only when the number of
 * columns changes.
 */
#include "features/hr/ui/employee_kpi_grid.h"

#include "core/theme/app_colors.h"
#include "core/widgets/stat_card.h"

#include <QGridLayout>
#include <QResizeEvent>

namespace {

constexpr int kFigureGridPhoneWidth = 700;
constexpr double kFigureGridPhoneRatio = 1.7;
constexpr double kFigureGridWideRatio = 2.4;
constexpr int kFigureGridGap = 12;

} // namespace

FigureGrid::FigureGrid(const QList<HrFigures::FigureCard> &cards, QWidget *parent) : QWidget(parent)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kFigureGridGap);
    for (const HrFigures::FigureCard &card : cards) {
        auto *view = new StatCard({.label = card.label, .value = card.value, .color = colorOf(card.tone), .note = card.note});
        view->setObjectName(QStringLiteral("figure:") + card.label);
        m_cards.append(view);
    }
    place(width());
}

QColor FigureGrid::colorOf(HrFigures::Tone tone)
{
    switch (tone) {
    case HrFigures::Tone::green: return AppColors::Tone::green;
    case HrFigures::Tone::amber: return AppColors::Tone::amber;
    case HrFigures::Tone::red: return AppColors::Tone::red;
    case HrFigures::Tone::blue: return AppColors::Tone::blue;
    case HrFigures::Tone::slate: return AppColors::muted;
    // Teal leaves the switch for the brand colour below.
    case HrFigures::Tone::teal: break;
    }
    return AppColors::brand;
}

void FigureGrid::resizeEvent(QResizeEvent *event)
{
    place(event->size().width());
    QWidget::resizeEvent(event);
}

void FigureGrid::place(int width)
{
    const bool phone = width < kFigureGridPhoneWidth;
    const int columns = phone ? 2 : 4;
    const double ratio = phone ? kFigureGridPhoneRatio : kFigureGridWideRatio;
    const int cardWidth = std::max(1, (width - (columns - 1) * kFigureGridGap) / columns);
    // At width 400 two columns give cards of (400 - 12) / 2 = 194 and a height of 114; at 1000
    // four give 241 and 100. Below 72 the height stops shrinking.
    const int height = std::max(72, int(cardWidth / ratio));
    for (StatCard *card : m_cards)
        card->setFixedHeight(height);
    // m_columns starts at 0, so the first call places the cards.
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (StatCard *card : m_cards)
        m_grid->removeWidget(card);
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], int(i / columns), int(i % columns));
}
