#pragma once

#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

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

// The toasts standing now, as `since` takes them. Held by guarded pointers: a toast that left
// and was deleted in the meantime must not pass for a newer one made at its address.
using Seen = QList<QPointer<ToastCard>>;
inline Seen seen()
{
    Seen out;
    for (ToastCard *card : Toaster::shown())
        out << card;
    return out;
}

// The toasts that came after `earlier` (taken with seen() before), oldest first: only four
// stand at a time, so counting the whole list misses older ones pushed out.
inline QStringList since(const Seen &earlier)
{
    QStringList out;
    for (ToastCard *card : Toaster::shown())
        if (std::none_of(earlier.begin(), earlier.end(), [card](const QPointer<ToastCard> &seen) { return seen == card; }))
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
