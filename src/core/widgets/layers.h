#pragma once

class QWidget;
class OverlayRoute;

#include <QList>

// Where a widget stands among the window's layers. Dialogs open on the window (the root
// navigator); sheets open on the nearest widget marked as a navigator (a section's page
// area). Sections and pages that are not in front are hidden or switched off.
namespace Layers {

// Marks `widget` as a navigator: sheets opened from inside it cover only it.
void markNavigator(QWidget *widget);
bool isNavigator(const QWidget *widget);

// The window of `widget`: dialogs cover all of it.
QWidget *rootNavigatorOf(const QWidget *widget);
// The nearest navigator at or above `widget`, else its window.
QWidget *nearestNavigatorOf(const QWidget *widget);

// Switches a part of the interface off while it is not in front (a hidden section); key
// bindings and scanner listeners inside it rest. Parts are on unless switched off.
void setActive(QWidget *widget, bool active);
// Shown (with every ancestor) and not switched off.
bool isActive(const QWidget *widget);

// Marks a part of the interface as closed: it has left the screen and only waits for the
// event loop to delete it. Work it started that finishes meanwhile must not speak for it, and
// the dialogs and sheets opened from it close.
void markClosed(QWidget *widget);
// The one guard for work that ends after its screen may have gone: true for none (a
// QPointer to a deleted widget reads as none), for a widget marked closed or inside one, and
// inside a dialog or sheet that is on its way out. `if (Layers::isClosed(self)) return;`
bool isClosed(const QWidget *widget);

// Closes every dialog and sheet over `root` and its sections: the session changed hands, and
// what they were opened for belongs to the one before. The system's own dialogs standing over
// it (print, save) are closed too, answering none; one the system draws outside the toolkit
// cannot be, and its answer is dropped by whoever opened it (sessionStillStands).
void closeAllOverlays(const QWidget *root);

// True when no open dialog or sheet lies above `widget` on any navigator it belongs to.
bool isCurrent(const QWidget *widget);

// The routes open on `navigator`, oldest first, without those already closing.
QList<OverlayRoute *> openOn(const QWidget *navigator);

} // namespace Layers
