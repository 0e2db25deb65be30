#include "features/onboarding/ui/step_frame.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/async_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Between the body and the action.
constexpr int kStepActionGap = 28;

QLabel *stepFrameLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color)));
    return label;
}

} // namespace

StepFrame::StepFrame(Params params, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("stepColumn"));
    column->setMaximumWidth(maxColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);

    layout->addWidget(stepFrameLabel(params.title, AppText::font(26, 700), AppColors::text));
    layout->addSpacing(6);
    layout->addWidget(stepFrameLabel(params.subtitle, AppText::font(15), AppColors::muted));
    layout->addSpacing(24);
    if (params.body)
        layout->addWidget(params.body);
    if (params.action) {
        m_actionRow = new QWidget;
        m_actionRow->setObjectName(QStringLiteral("stepActionRow"));
        auto *actionRow = new QHBoxLayout(m_actionRow);
        actionRow->setContentsMargins(0, kStepActionGap, 0, 0);
        // The row mirrors with the layout direction, so the box sits at the end side in both.
        actionRow->addStretch(1);
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("stepActionBox"));
        box->setFixedWidth(actionWidth);
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        params.action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        boxLayout->addWidget(params.action);
        actionRow->addWidget(box);
        layout->addWidget(m_actionRow);
    }
    layout->addStretch(1);
    m_column = column;
    m_columnLayout = layout;

    // The column keeps its width up to the maximum and is centred; the holder takes the rest.
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    // The column takes nearly all the width up to its maximum; beyond it the two equal margins
    // share the rest, which keeps it centred.
    centring->addStretch(1);
    centring->addWidget(column, 1000);
    centring->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("stepScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);

    m_scroll = scroll;

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(scroll, 1);
    if (m_actionRow) {
        // The strip under the scrolling part: a column of the same width and margins, so the
        // box keeps its place across when it moves there.
        m_pinned = new QWidget;
        m_pinned->setObjectName(QStringLiteral("stepActionStrip"));
        auto *centring = new QHBoxLayout(m_pinned);
        centring->setContentsMargins(0, 0, 0, 0);
        auto *pinnedColumn = new QWidget;
        pinnedColumn->setMaximumWidth(maxColumnWidth);
        pinnedColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_pinnedLayout = new QVBoxLayout(pinnedColumn);
        m_pinnedLayout->setContentsMargins(32, 0, 32, kStepActionGap);
        centring->addStretch(1);
        centring->addWidget(pinnedColumn, 1000);
        centring->addStretch(1);
        root->addWidget(m_pinned);
        m_pinned->hide();
        column->installEventFilter(this);
    }
}

bool StepFrame::actionPinned() const
{
    return m_actionRow && m_actionRow->parentWidget() != m_column;
}

void StepFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Once the column has been laid out for the new size.
    QTimer::singleShot(0, this, [this] { placeAction(); });
}

bool StepFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The body grew or shrank (a method switched on, a row added).
    if (watched == m_column && event->type() == QEvent::LayoutRequest && !m_placing)
        QTimer::singleShot(0, this, [this] { placeAction(); });
    return QWidget::eventFilter(watched, event);
}

void StepFrame::placeAction()
{
    if (!m_actionRow || m_placing)
        return;
    m_placing = true;
    // Measured as if the action stood in the column and the scrolling part had all the height,
    // so the choice does not flip once made: where the column's words end, with the action.
    const bool pinned = actionPinned();
    int needed = 0;
    if (pinned) {
        for (QWidget *child : m_column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                needed = std::max(needed, child->geometry().bottom() + 1);
        needed += m_actionRow->sizeHint().height();
    } else {
        needed = m_actionRow->geometry().bottom() + 1;
    }
    needed += m_columnLayout->contentsMargins().bottom();
    const bool pin = needed > height();
    if (pin != pinned) {
        if (pin) {
            m_columnLayout->removeWidget(m_actionRow);
            m_pinnedLayout->addWidget(m_actionRow);
        } else {
            m_pinnedLayout->removeWidget(m_actionRow);
            // Before the column's closing stretch.
            m_columnLayout->insertWidget(m_columnLayout->count() - 1, m_actionRow);
        }
        m_pinned->setVisible(pin);
        m_actionRow->show();
    }
    m_placing = false;
}
