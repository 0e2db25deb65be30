#include "core/widgets/lists/on_shown.h"

#include "core/network/api_client.h"

#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

OnShown::OnShown(QWidget *child, std::function<void()> onShown, Clock *clock, QWidget *parent)
    : QWidget(parent), m_child(child), m_onShown(std::move(onShown)),
      m_timer((clock ? *clock : Clock::system()).timer())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);

    // A burst of writes (a sale and its payments) costs one reload.
    connect(&ApiClient::changes(), &ObservableBase::changed, this, [this] {
        // A view made out of sight (a tab not chosen yet) loaded when it was made: a write
        // before it is first seen leaves that behind.
        if (!m_visible)
            m_writtenBeforeSeen = true;
        m_timer->start(debounceMs, [this] {
            if (isVisible() && m_onShown)
                m_onShown();
        });
    });
}

OnShown::~OnShown()
{
    m_timer->stop();
}

bool OnShown::isPending() const
{
    return m_timer->isActive();
}

// Qt tells every shown descendant when an ancestor is hidden or shown again (a section
// stack switching pages), so the view's own events are enough to follow its section.
void OnShown::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    readVisibility();
}

void OnShown::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    readVisibility();
}

void OnShown::readVisibility()
{
    // A minimised window keeps its widgets visible: only a real change of sight counts.
    const bool visible = isVisible();
    const std::optional<bool> before = m_visible;
    m_visible = visible;
    const bool firstSightAfterAWrite = !before && visible && m_writtenBeforeSeen;
    if (!firstSightAfterAWrite && (!before || *before || !visible))
        return;
    // After the next frame, so the view is painted before the reload starts.
    QTimer::singleShot(0, this, [this] {
        if (m_onShown)
            m_onShown();
    });
}
