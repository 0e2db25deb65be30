/*
 * Draws the lower part of the home screen: a bar chart of daily sales, and two cards listing best
 * sellers and cash boxes. Both widgets take their rows in the constructor and have no way to
 * update them, so new figures mean new widgets. ChartModel works out the days and the axis scale
 * for the chart, while the two lists share one line layout and differ in what leads the line.
 */
#include "features/home/ui/sales_chart.h"

#include "core/charts/chart_model.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/can.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/section_card.h"
#include "features/home/texts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kSalesBarWidth = 7;
constexpr qreal kSalesBarRadius = 3;

QString salesTooltip(const QString &day, double value)
{
    // White, centred and left to right whatever the page's direction: a date and an amount.
    return QStringLiteral("<div dir=\"ltr\" align=\"center\" style=\"color:white\">%1<br>%2</div>")
        .arg(day, Fmt::money(value));
}

// The numbered badge of a best seller.
class RankBadge final : public QWidget
{
public:
    RankBadge(int rank, QWidget *parent = nullptr) : QWidget(parent), m_rank(rank)
    {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Ranks start at 1 and palette positions at 0, so the first seller takes colour 0.
        const QColor colour = ChartModel::chartPalette(m_rank - 1);
        QColor tint = colour;
        // The circle uses the number's own colour at 15% opacity, which keeps the two matched for
        // any rank.
        tint.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(rect());
        // The circle was filled without a pen to avoid an outline; the text needs one again.
        p.setPen(colour);
        QFont font = AppText::font(13, 700);
        p.setFont(font);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_rank));
    }

private:
    int m_rank;
};

// Lays out one line with the title column stretching between the leading widget and the amount. A
// long title is therefore shortened, while the amount keeps its width at the end.
QWidget *topListLine(QWidget *leading, const QString &title, const QString &subtitle, const QString &trailing)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedLabel(title);
    name->setFont(AppText::font(14, 600));
    texts->addWidget(name);
    // With no subtitle, as for cash boxes, no label is added and the line stays one row high.
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle);
        sub->setFont(AppText::font(12));
        QPalette palette = sub->palette();
        palette.setColor(QPalette::WindowText, AppColors::slate);
        sub->setPalette(palette);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    auto *amount = new QLabel(trailing);
    amount->setFont(AppText::font(14, 700));
    row->addWidget(amount, 0, Qt::AlignVCenter);
    return line;
}

// Puts a card in a scroll area that resizes it to the available width and takes ownership of it.
QWidget *inOwnScroll(QWidget *card)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(card);
    ScrollBars::slim(scroll);
    return scroll;
}

} // namespace

SalesChart::SalesChart(json::array rows, Clock *clock, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("salesChart"));
    // Read once, so the whole chart is built for the same moment even if midnight passes
    // meanwhile.
    const QDateTime now = clock ? clock->now() : QDateTime::currentDateTime();
    // The keys and values run in parallel: position i in both belongs to the same day.
    const ChartModel::DayBars days = ChartModel::lastDays(rows, now);

    BarChart::Params params;
    params.barWidth = kSalesBarWidth;
    params.radius = kSalesBarRadius;
    params.corners = BarChart::Corners::Top;
    QColor track = AppColors::brand;
    track.setAlphaF(0.05);
    params.track = track;
    // The scale comes from the same result as the bars, so the axis is worked out for these very
    // values.
    params.axis = BarChart::Axis{days.scale.step, days.scale.maxY, [](double v) { return Fmt::money(v); }};
    m_chart = new BarChart(std::move(params), this);

    QList<BarChart::Bar> bars;
    for (int i = 0; i < days.keys.size(); ++i) {
        const QString &key = days.keys.at(i);
        // A day that dayLabelShown turns down gets an empty label under its bar, but its tooltip
        // still gives the date and amount.
        bars << BarChart::Bar{days.values.at(size_t(i)), AppColors::brand,
                              ChartModel::dayLabelShown(i) ? ChartModel::dayLabel(key) : QString(),
                              salesTooltip(key, days.values.at(size_t(i)))};
    }
    m_chart->setBars(bars);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart);
    setMinimumHeight(200);
}

TopLists::TopLists(json::array topProducts, json::array cash, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("topLists"));
    // The texts are looked up through this widget, so the parent passed in has to lead to the
    // right language.
    const HomeTexts texts(l10nOf(this));

    auto *sellers = new QWidget;
    auto *sellersColumn = new QVBoxLayout(sellers);
    sellersColumn->setContentsMargins(0, 0, 0, 0);
    sellersColumn->setSpacing(0);
    if (topProducts.empty()) {
        auto *nothing = new QLabel(texts.nothingYet());
        QPalette palette = nothing->palette();
        palette.setColor(QPalette::WindowText, AppColors::slate);
        nothing->setPalette(palette);
        sellersColumn->addWidget(nothing);
    }
    int rank = 0;
    for (const json::value &entry : topProducts) {
        // An entry that is not an object still takes up a rank and a line. If the second of three
        // entries is bad, the third keeps rank 3.
        const json::object row = entry.is_object() ? entry.get_object() : json::object();
        ++rank;
        sellersColumn->addWidget(topListLine(new RankBadge(rank), Json::text(row, "name"),
                                             texts.quantityOf(Fmt::qty(Json::num(row, "quantity"))),
                                             Fmt::money(Json::num(row, "total"))));
    }
    // Takes the spare height so that a short list stays at the top of its card.
    sellersColumn->addStretch(1);
    auto *sellersCard = new SectionCard(texts.topSellers(), sellers);
    sellersCard->setObjectName(QStringLiteral("topSellers"));

    auto *boxes = new QWidget;
    auto *boxesColumn = new QVBoxLayout(boxes);
    boxesColumn->setContentsMargins(0, 0, 0, 0);
    boxesColumn->setSpacing(0);
    // Unlike the sellers, an empty list of boxes gets no message; the card then shows its title
    // alone.
    for (const json::value &entry : cash) {
        const json::object row = entry.is_object() ? entry.get_object() : json::object();
        auto *icon = new QLabel;
        icon->setPixmap(AppIcons::pixmap(AppIcons::wallet, 22, AppColors::brand, devicePixelRatioF()));
        boxesColumn->addWidget(topListLine(icon, Json::text(row, "name"), {}, Fmt::money(Json::num(row, "balance"))));
    }
    boxesColumn->addStretch(1);
    auto *cashCard = new SectionCard(texts.cashBoxes(), boxes);
    cashCard->setObjectName(QStringLiteral("cashBoxes"));
    // The permission wrapper takes the whole card, title included, and both layouts below add the
    // wrapper instead of the card.
    auto *guarded = new Can({QStringLiteral("accounts.view"), QStringLiteral("reports.finance")}, cashCard);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Chosen once, at construction. On a phone the page itself scrolls, so the cards are added
    // plainly; elsewhere they scroll separately and share the height equally.
    if (isPhone(this)) {
        column->setSpacing(16);
        column->addWidget(sellersCard);
        column->addWidget(guarded);
        return;
    }
    column->setSpacing(12);
    column->addWidget(inOwnScroll(sellersCard), 1);
    column->addWidget(inOwnScroll(guarded), 1);
}
