#include "core/widgets/desk/desk_page.h"

#include "core/theme/app_colors.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_toolbar.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/tween.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

// The white box at the end of the page whose width slides. The panel inside keeps the full
// panel width and its start edge on the slot's start edge, so it is uncovered (and clipped)
// as the slot widens and never lays itself out again while it moves.
class DeskPage::PanelSlot final : public QWidget
{
public:
    explicit PanelSlot(QWidget *parent) : QWidget(parent)
    {
        setFixedWidth(0);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

    void setContent(QWidget *content, int panelWidth)
    {
        m_content = content;
        if (content) {
            content->setParent(this);
            content->show();
        }
        place(panelWidth);
    }

    void place(int panelWidth)
    {
        if (!m_content)
            return;
        // The content sits behind the hairline on the start side.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int x = rtl ? width() - panelWidth : 1;
        m_content->setGeometry(x, 0, panelWidth - 1, height());
    }

    int panelWidth = DeskPage::narrowPanel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppColors::white);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        p.fillRect(QRect(rtl ? width() - 1 : 0, 0, 1, height()), AppColors::hairline);
    }

    void resizeEvent(QResizeEvent *) override { place(panelWidth); }

private:
    QPointer<QWidget> m_content;
};

DeskPage::DeskPage(Params params, QWidget *parent)
    : QWidget(parent), m_body(params.body), m_open(new Tween(slideMs, QEasingCurve::OutCubic, 0, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The desk page is a top-level section page: it never offers a way back.
    m_topBar = new DeskTopBar({params.icon, params.title, params.subtitle, params.actions, false}, this);
    column->addWidget(m_topBar);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    auto *main = new QVBoxLayout;
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(12);
    if (!params.stats.isEmpty()) {
        m_stats = new QWidget(this);
        auto *stats = new QHBoxLayout(m_stats);
        stats->setContentsMargins(0, 0, 0, 0);
        stats->setSpacing(statGap);
        for (QWidget *stat : params.stats) {
            // Equal shares whatever the content: the tile's own width does not count.
            QSizePolicy policy = stat->sizePolicy();
            policy.setHorizontalPolicy(QSizePolicy::Ignored);
            policy.setHorizontalStretch(1);
            stat->setSizePolicy(policy);
            stats->addWidget(stat, 1);
        }
        main->addWidget(m_stats);
    }
    if (params.toolbar)
        main->addWidget(new DeskToolbar(params.toolbar, this));
    if (m_body)
        main->addWidget(m_body, 1);
    else
        main->addStretch(1);
    row->addLayout(main, 1);
    m_slot = new PanelSlot(this);
    row->addWidget(m_slot);
    column->addLayout(row, 1);

    connect(m_open, &Tween::changed, this, [this](qreal open) {
        m_slot->setFixedWidth(int(std::lround(open * panelWidth())));
    });
    if (params.panel) {
        setPanel(params.panel);
        // A page made with its panel shows it at once; only a change of panel slides.
        m_open->jump(1.0);
    }
}

int DeskPage::panelWidth() const
{
    return widthOf(this) >= wideWindow ? widePanel : narrowPanel;
}

QWidget *DeskPage::panelSlot() const
{
    return m_slot;
}

int DeskPage::slotWidth() const
{
    return m_slot->width();
}

void DeskPage::setPanel(QWidget *panel)
{
    if (panel == m_panel)
        return;
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_panel = panel;
    m_slot->panelWidth = panelWidth();
    m_slot->setContent(panel, m_slot->panelWidth);
    openTo(panel ? 1 : 0);
}

void DeskPage::openTo(qreal target)
{
    m_open->to(target);
}

void DeskPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::page);
}

void DeskPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = panelWidth();
    if (width == m_slot->panelWidth)
        return;
    m_slot->panelWidth = width;
    m_slot->setFixedWidth(int(std::lround(m_open->value() * width)));
    m_slot->place(width);
}
