#pragma once

class QAbstractScrollArea;
class QScrollArea;
class QWidget;

// Scroll bars for areas that sit on a card or a bar (navigation, strips of pills), where the
// platform's bar with its arrow buttons would look like a control of its own.
namespace ScrollBars {

// Thin rounded bars without arrow buttons on a clear track; they still show only when the
// content does not fit.
void slim(QAbstractScrollArea *area);

// No bar at all for a one-line strip that scrolls sideways: the bar would take height the strip
// does not have. The mouse wheel scrolls it sideways instead, and a child that takes the focus
// is scrolled into view.
void hiddenSideways(QAbstractScrollArea *area);

// A one-line strip `height` high that scrolls sideways: while its content is wider than the
// area, a slim bar shows under it and the area grows by the bar's room, since without a bar a
// chip cut at the edge looks like the last one; while the content fits there is no bar.
void slimWhenCut(QScrollArea *area, int height);
// The height the bar adds under such a strip.
inline constexpr int kStripBarRoom = 10;

// Brings `child` (the current section's entry) into view once the area has its size, and again
// whenever the area or its content is resized, whatever the order in which the window lays
// them out.
void keepInView(QScrollArea *area, QWidget *child);

} // namespace ScrollBars
