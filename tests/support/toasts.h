#pragma once

#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"

#include <QStringList>

// The window's toasts as a case reads them.
namespace TestToasts {

// Every toast of `kind`, leaving ones included: a toast that came and went still counts.
inline QStringList ofKind(ToastKind kind)
{
    QStringList out;
    for (ToastCard *card : Toaster::shown())
        if (card->kind() == kind)
            out << card->message();
    return out;
}

// What a person can still read.
inline QStringList showing()
{
    QStringList out;
    for (ToastCard *card : Toaster::shown())
        if (!card->isLeaving())
            out << card->message();
    return out;
}

// The toasts that came after `earlier` (a list of Toaster::shown() taken before), oldest first:
// only four stand at a time, so counting the whole list misses older ones pushed out.
inline QStringList since(const QList<ToastCard *> &earlier)
{
    QStringList out;
    for (ToastCard *card : Toaster::shown())
        if (!earlier.contains(card))
            out << card->message();
    return out;
}

inline void dismissAll()
{
    for (ToastCard *card : Toaster::shown())
        card->dismiss();
}

// At once, without the leaving motion: a case's toasts must not reach the next case.
inline void hideAll()
{
    for (ToastCard *card : Toaster::shown())
        card->hide();
}

} // namespace TestToasts
