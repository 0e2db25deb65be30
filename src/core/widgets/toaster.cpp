#include "core/widgets/toaster.h"

#include "core/widgets/layers.h"
#include "core/widgets/toast_card.h"

#include <QWidget>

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
