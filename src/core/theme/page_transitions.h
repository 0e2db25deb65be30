#pragma once

#include <Qt>

#include <functional>

class QWidget;

// Where a page stands at one instant of a page transition.
struct PageFrame
{
    qreal dx = 0;       // horizontal offset in pixels, positive to the right
    qreal opacity = 1;
};

// The page transition: a page comes in from the end side (the right in English, the left
// in Arabic) while fading in; the page it covers fades out early.
namespace AppPageTransitions {

inline constexpr int durationMs = 300;

// The incoming page at progress `t` (0..1) of its route's animation; `reversing` when the
// page is being popped. The root page of a section moves 1.2 % of `width`, a pushed page 4 %.
PageFrame incoming(bool firstRoute, Qt::LayoutDirection direction, qreal t, qreal width, bool reversing = false);

// The opacity of the page being covered, at progress `t` of the covering page's animation.
qreal outgoingOpacity(qreal t);

// Runs a push (forward) or a pop (backward) between two sibling pages. `incoming` is the
// page on top: it enters on a push and leaves on a pop. Both are shown during the motion;
// `done` runs at the end, when the caller hides the page that is no longer in front.
void run(QWidget *incoming, QWidget *outgoing, bool firstRoute, bool forward, std::function<void()> done = {});

} // namespace AppPageTransitions
