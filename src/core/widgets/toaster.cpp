#include "core/widgets/toaster.h"

#include "core/widgets/fit_label.h"
#include "core/widgets/icon_tile.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/toast_card.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>> &toastFeet()
{
    static QList<QPointer<QWidget>> areas;
    areas.removeAll(QPointer<QWidget>());
    return areas;
}

// Moves the cards with the area they stand in: it comes and goes with its screen and follows
// the window's size.
class ToastFootWatcher final : public QObject
{
public:
    ToastFootWatcher(QWidget *area, std::function<void()> moved) : QObject(area), m_moved(std::move(moved))
    {
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
        case QEvent::Move:
            m_moved();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_moved;
};

// Room kept between the stack and what it stands clear of.
constexpr int kToastClearance = 4;

QHash<const QWidget *, Toaster::Spot> &toastSpots()
{
    static QHash<const QWidget *, Toaster::Spot> spots;
    return spots;
}

bool isToastCardOrInOne(const QWidget *widget)
{
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const ToastCard *>(w))
            return true;
    return false;
}

// What a card must not hide, and how much hiding it costs when nowhere is clear: a control
// most, a text or icon tile that stays put (the page's title and icon, a count beside a pager)
// less, a text among a list's rows that all fit (data the user cannot scroll away) least.
struct ToastClearance
{
    QRect rect;
    int cost = 0;
};

constexpr int kToastControlCost = 100;
constexpr int kToastTextCost = 10;
constexpr int kToastRowTextCost = 1;

bool isToastControl(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QTabBar *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const SegmentedChoice *>(widget);
}

bool isToastText(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const FitLabel *>(widget)
           || qobject_cast<const IconTile *>(widget);
}

// The part of a label its text covers: a label often stretches far beyond its words.
QRect toastLabelInk(const QLabel *label)
{
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const QString text = label->text();
    if (!label->pixmap().isNull() || label->wordWrap() || text.contains(u'\n') || Qt::mightBeRichText(text))
        return room;
    const QFontMetrics metrics = label->fontMetrics();
    const QSize ink = QSize(metrics.horizontalAdvance(text), metrics.height()).boundedTo(room.size());
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), ink, room);
}

// Content the user can scroll from under a card.
bool toastScrollsAway(const QWidget *widget)
{
    auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget && !qobject_cast<const QPlainTextEdit *>(area)
           && !qobject_cast<const QTextEdit *>(area) && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
           && area->verticalScrollBar()->maximum() > 0;
}

// Collects, in `window`'s coordinates, what shows of each widget the stack must clear, on the
// screen in front: under an open dialog or sheet only what the dialog or sheet shows.
// `inRows`: inside a scroll area's viewport.
void collectToastClearances(const QWidget *widget, const QWidget *window, const QRect &clip, bool inRows,
                            QList<ToastClearance> &out)
{
    const QWidget *front = nullptr;
    if (Layers::isNavigator(widget)) {
        const QList<OverlayRoute *> open = Layers::openOn(widget);
        if (!open.isEmpty())
            front = open.last();
    }
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow() || child->isHidden() || qobject_cast<ToastCard *>(child))
            continue;
        if (front && child != front)
            continue;
        const QRect seen = QRect(child->mapTo(window, QPoint(0, 0)), child->size()) & clip;
        if (seen.isEmpty() || toastScrollsAway(child))
            continue;
        if (isToastControl(child)) {
            out.append({seen, kToastControlCost});
        } else if (isToastText(child)) {
            const auto *label = qobject_cast<const QLabel *>(child);
            const QRect shows = label ? toastLabelInk(label).translated(child->mapTo(window, QPoint(0, 0))) & seen : seen;
            if (!shows.isEmpty())
                out.append({shows, inRows ? kToastRowTextCost : kToastTextCost});
        }
        const auto *area = qobject_cast<const QAbstractScrollArea *>(widget);
        collectToastClearances(child, window, seen, inRows || (area && area->viewport() == child), out);
    }
}

// Keeps the stack's spot in step with the screen in front while cards are shown: a page or
// tab coming or going shows and hides widgets, a dialog opening shows its own.
class ToastSpotWatch final : public QObject
{
public:
    // Watches while `on`; `changed` runs on each change seen.
    static void follow(bool on, const std::function<void()> &changed)
    {
        static ToastSpotWatch *watch = nullptr;
        if (on && !watch) {
            watch = new ToastSpotWatch(changed);
            QCoreApplication::instance()->installEventFilter(watch);
        } else if (!on && watch) {
            delete watch;
            watch = nullptr;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (!widget->isWindow() && toastSpots().contains(widget->window()) && !isToastCardOrInOne(widget))
                m_changed();
        }
        return false;
    }

private:
    explicit ToastSpotWatch(std::function<void()> changed) : m_changed(std::move(changed)) {}
    std::function<void()> m_changed;
};

} // namespace

Toaster::Spot Toaster::spotIn(const QWidget *window)
{
    const auto found = toastSpots().constFind(window);
    if (found != toastSpots().cend())
        return *found;
    return findSpot(window);
}

Toaster::Spot Toaster::findSpot(const QWidget *window)
{
    const int windowWidth = window ? window->width() : width;
    if (const std::optional<QRect> foot = footIn(window)) {
        const int centred = foot->x() + (foot->width() - width) / 2;
        const int left = std::clamp(centred, margin, std::max(margin, windowWidth - margin - width));
        return {left, foot->bottom() + 1 - margin, true};
    }
    const Spot atTop{leftIn(windowWidth), top, false};
    int extent = 0;
    for (ToastCard *card : shown())
        if (card->parentWidget() == window)
            extent = std::max(extent, step * indexOf(card) + card->naturalHeight());
    if (!window || extent == 0)
        return atTop;

    QList<ToastClearance> clearances;
    collectToastClearances(window, window, window->rect(), false, clearances);
    const int left = atTop.left;
    clearances.removeIf([left](const ToastClearance &c) { return c.rect.right() < left || c.rect.left() >= left + width; });
    const auto cost = [&clearances](int bandTop, int bandBottom) {
        int sum = 0;
        for (const ToastClearance &c : clearances)
            if (c.rect.top() < bandBottom + kToastClearance && c.rect.bottom() + 1 > bandTop - kToastClearance)
                sum += c.cost;
        return sum;
    };
    const int atTopCost = cost(top, top + extent);
    if (atTopCost == 0)
        return atTop;

    // The lowest band clear of everything: the window's foot, or just above what stands there.
    const int foot = window->height() - margin;
    QList<int> bottoms{foot};
    for (const ToastClearance &c : clearances)
        bottoms << c.rect.top() - kToastClearance;
    std::sort(bottoms.begin(), bottoms.end(), std::greater<int>());
    bottoms.erase(std::unique(bottoms.begin(), bottoms.end()), bottoms.end());
    Spot best{left, foot, true};
    int least = cost(foot - extent, foot);
    for (int bottom : bottoms) {
        if (bottom > foot || bottom - extent < margin)
            continue;
        const int hides = cost(bottom - extent, bottom);
        if (hides == 0)
            return {left, bottom, true};
        if (hides < least) {
            least = hides;
            best.edge = bottom;
        }
    }
    // Nowhere clear: where it hides the least, the top only when it hides less than any band.
    return atTopCost < least ? atTop : best;
}

void Toaster::standAtFootOf(QWidget *area)
{
    if (!area || toastFeet().contains(area))
        return;
    toastFeet().append(area);
    new ToastFootWatcher(area, [] { relayoutAll(); });
}

std::optional<QRect> Toaster::footIn(const QWidget *window)
{
    for (const QPointer<QWidget> &area : toastFeet())
        if (area->window() == window && area->isVisible())
            return QRect(area->mapTo(window, QPoint(0, 0)), area->size());
    return std::nullopt;
}

QList<QPointer<ToastCard>> &Toaster::stack()
{
    static QList<QPointer<ToastCard>> cards;
    cards.removeAll(QPointer<ToastCard>());
    return cards;
}

void Toaster::show(const QWidget *context, const QString &message, const QList<ToastAction> &actions,
                   ToastKind kind)
{
    // A screen that has gone, or is only waiting to be deleted, has nothing more to say.
    if (Layers::isClosed(context))
        return;
    QWidget *window = context->window();
    const int life = (!actions.isEmpty() || kind == ToastKind::error) ? longLifeMs : shortLifeMs;
    auto *card = new ToastCard(window, message, kind, actions, life);
    stack().prepend(card);
    if (stack().size() > maxShown) {
        // The oldest gives way at once, without its leaving motion.
        ToastCard *oldest = stack().takeLast();
        oldest->hide();
        oldest->deleteLater();
    }
    card->show();
    card->raise();
    relayoutAll();
}

QList<ToastCard *> Toaster::shown()
{
    QList<ToastCard *> out;
    for (const QPointer<ToastCard> &card : stack())
        out << card.data();
    return out;
}

int Toaster::indexOf(const ToastCard *card)
{
    return int(shown().indexOf(const_cast<ToastCard *>(card)));
}

void Toaster::raiseAll()
{
    for (ToastCard *card : shown())
        card->raise();
}

void Toaster::close(ToastCard *card)
{
    if (!stack().removeOne(card))
        return;  // already pushed out by a newer toast
    card->hide();
    card->deleteLater();
    relayoutAll();
}

void Toaster::relayoutAll()
{
    QHash<const QWidget *, Spot> spots;
    for (ToastCard *card : shown())
        if (!spots.contains(card->parentWidget()))
            spots.insert(card->parentWidget(), findSpot(card->parentWidget()));
    toastSpots() = spots;
    ToastSpotWatch::follow(!spots.isEmpty(), [] { relayoutSoon(); });
    for (ToastCard *card : shown())
        card->relayout();
}

void Toaster::relayoutSoon()
{
    static bool asked = false;
    if (asked)
        return;
    asked = true;
    QTimer::singleShot(0, [] {
        asked = false;
        relayoutAll();
    });
}
