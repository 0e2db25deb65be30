#include "core/widgets/page_scaffold.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/desk/desk_top_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kFloatingMargin = 16;

// A white strip with a hairline along its top.
class BottomStrip final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppColors::white);
        p.fillRect(QRect(0, 0, width(), 1), AppColors::argb(0x0F000000));
    }
};

// `child` centred horizontally in a row and kept within `maxWidth`, or at full width.
QLayout *centred(QWidget *child, std::optional<int> maxWidth)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (maxWidth) {
        // The child's far larger stretch takes all the width up to its maximum; the two
        // spacers share what is left, so it stays in the middle.
        child->setMaximumWidth(*maxWidth);
        row->addStretch(1);
        row->addWidget(child, 1 << 16);
        row->addStretch(1);
    } else {
        row->addWidget(child, 1);
    }
    return row;
}

} // namespace

PageScaffold::PageScaffold(Params params, QWidget *parent)
    : QWidget(parent), m_body(params.body), m_floating(params.floatingButton)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new DeskTopBar({params.icon.value_or(AppIcons::article), params.title, std::nullopt, params.actions, true},
                              this);
    column->addWidget(m_topBar);
    auto *scroll = qobject_cast<QScrollArea *>(m_body);
    if (scroll && params.maxWidth && scroll->widgetResizable() && scroll->widget()) {
        // A scrolling body keeps its column within the width but the area itself spans the
        // page, so its scroll bar stands at the page's edge rather than beside the column.
        scroll->setWidget(PageScaffold::column(scroll->takeWidget(), *params.maxWidth));
        column->addWidget(scroll, 1);
    } else if (m_body) {
        column->addLayout(centred(m_body, params.bodySpans ? std::nullopt : params.maxWidth), 1);
    } else {
        column->addStretch(1);
    }
    if (params.bottomBar) {
        m_bottomStrip = new BottomStrip(this);
        auto *strip = new QVBoxLayout(m_bottomStrip);
        strip->setContentsMargins(16, 11, 16, 10);
        strip->addLayout(centred(params.bottomBar, params.maxWidth));
        column->addWidget(m_bottomStrip);
    }
    if (m_floating) {
        m_floating->setParent(this);
        m_floating->raise();
        m_floating->show();
    }
}

QWidget *PageScaffold::column(QWidget *content, int maxWidth)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("scaffoldColumn"));
    holder->setAutoFillBackground(false);
    holder->setLayout(centred(content, maxWidth));
    return holder;
}

void PageScaffold::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::page);
}

void PageScaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

void PageScaffold::placeFloatingButton()
{
    if (!m_floating)
        return;
    // Its usual place: the bottom corner on the end side, above the foot strip.
    const QSize size = m_floating->sizeHint();
    const int bottom = (m_bottomStrip ? m_bottomStrip->geometry().top() : height()) - kFloatingMargin;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? kFloatingMargin : width() - kFloatingMargin - size.width();
    m_floating->setGeometry(x, bottom - size.height(), size.width(), size.height());
    m_floating->raise();
}
