#include "core/widgets/toaster.h"

#include "core/widgets/layers.h"
#include "core/widgets/toast_card.h"

#include <QEvent>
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

} // namespace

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
    for (ToastCard *card : shown())
        card->relayout();
}
