#pragma once

#include "core/network/unsure_write.h"

#include <QString>

class QWidget;

// A write pressed on a sheet, as UnsureWrite takes it from the screen tree: its doubt kept in
// this device's database under the signed-in store, and its guard.
namespace WriteDoubts {

// A write of `kind` on `target` pressed on `sheet`. It may go out while the sheet is open and
// the session it was pressed in stands: a sign-out, an expiry or another user taking over
// stops it. Throws NoActiveSession when nobody is signed in.
UnsureWrite pressedOn(QWidget *sheet, QString kind, QString target, UnsureWrite::CheckOf checkOf);

// The guard alone, for a write whose sender keeps its own place.
UnsureWrite::Guard guardOf(QWidget *sheet);

// Where a write of `kind` on `target` made under `context`'s session is kept in doubt.
UnsureWrite::Place placeOf(const QWidget *context, QString kind, QString target);

} // namespace WriteDoubts
