#include "core/widgets/scroll_bars.h"

#include "core/theme/app_theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Turns the wheel of a sideways strip into sideways scrolling and follows the focus inside it.
class SidewaysWheel final : public QObject
{
public:
    explicit SidewaysWheel(QAbstractScrollArea *area) : QObject(area), m_area(area)
    {
        area->viewport()->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { reveal(now); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        // A sideways wheel already speaks the strip's direction; an upright one is turned.
        const int delta = !pixels.isNull() ? (pixels.x() != 0 ? pixels.x() : pixels.y())
                                           : (angle.x() != 0 ? angle.x() : angle.y()) / 2;
        QScrollBar *bar = m_area->horizontalScrollBar();
        if (bar->maximum() <= bar->minimum())
            return false;
        // Turned towards the user, the wheel moves on towards the strip's end, as it moves down a
        // list; the bar counts from the start side in either direction.
        bar->setValue(bar->value() - delta);
        return true;
    }

private:
    void reveal(QWidget *focused)
    {
        auto *scroll = qobject_cast<QScrollArea *>(m_area);
        if (scroll && focused && scroll->widget() && scroll->widget()->isAncestorOf(focused))
            scroll->ensureWidgetVisible(focused, 0, 0);
    }

    QAbstractScrollArea *m_area;
};

// Sizes reach a newly built area in more than one pass: a window drawn through a graphics
// effect sends its pending resizes to every widget in it, shown or not, so a bar still waiting
// to be shown is laid out at its first default width before it gets its real one. A single
// look once the event loop turns would act on whichever pass came first; this looks after
// each of them, once they have settled.
class KeepInView final : public QObject
{
public:
    KeepInView(QScrollArea *area, QWidget *child) : QObject(area), m_area(area), m_child(child)
    {
        area->viewport()->installEventFilter(this);
        if (QWidget *content = area->widget())
            content->installEventFilter(this);
        schedule();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            schedule();
        return false;
    }

private:
    void schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        // After the pass under way has placed the content too: a resize of the viewport comes
        // before the content and its children have their new geometry.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scheduled = false;
                if (m_child)
                    m_area->ensureWidgetVisible(m_child, 0, 0);
            },
            Qt::QueuedConnection);
    }

    QScrollArea *m_area;
    QPointer<QWidget> m_child;
    bool m_scheduled = false;
};

// Shows the strip's bar only while its content is wider than the strip: looks again when the
// strip is resized and when its content changes (new chips, longer words).
class SlimWhenCut final : public QObject
{
public:
    SlimWhenCut(QScrollArea *area, int height) : QObject(area), m_area(area), m_height(height)
    {
        area->installEventFilter(this);
        if (QWidget *content = area->widget())
            content->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            fit();
        return false;
    }

private:
    void fit()
    {
        const QWidget *content = m_area->widget();
        const bool cut = content && content->sizeHint().width() > m_area->width();
        m_area->setHorizontalScrollBarPolicy(cut ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m_area->setFixedHeight(m_height + (cut ? ScrollBars::kStripBarRoom : 0));
    }

    QScrollArea *m_area;
    int m_height;
};

} // namespace

namespace ScrollBars {

void slim(QAbstractScrollArea *area)
{
    const QString sheet = AppTheme::scrollBarSheet();
    area->verticalScrollBar()->setStyleSheet(sheet);
    area->horizontalScrollBar()->setStyleSheet(sheet);
}

void hiddenSideways(QAbstractScrollArea *area)
{
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new SidewaysWheel(area);
}

void slimWhenCut(QScrollArea *area, int height)
{
    slim(area);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new SlimWhenCut(area, height);
}

void keepInView(QScrollArea *area, QWidget *child)
{
    new KeepInView(area, child);
}

} // namespace ScrollBars
