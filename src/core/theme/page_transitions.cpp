/*
 * Slides and fades one page in while another fades out early in the run. On each frame run reads
 * the linear progress of a Motion, and incoming and outgoingOpacity put their own curves on it.
 * Backward, the progress goes from 1 to 0, so the incoming page is the one that leaves. At the end
 * the effects are removed, but neither page is hidden here.
 */
#include "core/theme/page_transitions.h"

#include "core/theme/motion.h"
#include "core/theme/surface_effect.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// A curve that runs only on [begin, end] of the parent animation.
qreal interval(qreal t, qreal begin, qreal end, QEasingCurve::Type type)
{
    // Stays at 0 before begin and at 1 after end: on [0.3, 1.0], t = 0.65 gives 0.5. end must be
    // greater than begin.
    const qreal local = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return QEasingCurve(type).valueForProgress(local);
}

void setOpacity(QWidget *widget, qreal opacity)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        SurfaceEffect::hold(widget, effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

namespace AppPageTransitions {

PageFrame incoming(bool firstRoute, Qt::LayoutDirection direction, qreal t, qreal width, bool reversing)
{
    const QEasingCurve::Type type = reversing ? QEasingCurve::InCubic : QEasingCurve::OutCubic;
    const qreal curve = firstRoute ? interval(t, 0.3, 1.0, type) : QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    const qreal share = firstRoute ? 0.012 : 0.04;
    const qreal sign = direction == Qt::RightToLeft ? -1.0 : 1.0;
    // At a width of 1000, a route other than the first starts 40 px to the right and is 5 px away
    // at t = 0.5, where the curve gives 0.875.
    return {sign * share * width * (1.0 - curve), curve};
}

qreal outgoingOpacity(qreal t)
{
    return 1.0 - interval(t, 0.0, 0.35, QEasingCurve::InCubic);
}

void run(QWidget *incomingPage, QWidget *outgoingPage, bool firstRoute, bool forward, std::function<void()> done)
{
    if (!incomingPage)
        return;
    QPointer<QWidget> in(incomingPage), out(outgoingPage);
    const QPoint home = incomingPage->pos();
    incomingPage->show();
    incomingPage->raise();
    if (outgoingPage)
        outgoingPage->show();

    // As a child of the incoming page, the motion dies with it, and done is then never called.
    auto *motion = new Motion(durationMs, incomingPage);
    QObject::connect(motion, &Motion::changed, incomingPage, [=] {
        const qreal t = motion->progress();
        if (in) {
            const PageFrame f = incoming(firstRoute, in->layoutDirection(), t, in->width(), !forward);
            in->move(home + QPoint(qRound(f.dx), 0));
            setOpacity(in, f.opacity);
        }
        if (out)
            setOpacity(out, outgoingOpacity(t));
    });
    QObject::connect(motion, &Motion::finished, incomingPage, [=] {
        // Back to rest: no effects left behind, the page at its place.
        if (in) {
            in->move(home);
            SurfaceEffect::hold(in, nullptr);
        }
        if (out)
            SurfaceEffect::hold(out, nullptr);
        motion->deleteLater();
        if (done)
            done();
    });
    // Needs the connections above, since it emits changed and so places the first frame. Without
    // the jump to 1, a reverse run would finish at once.
    motion->jumpTo(forward ? 0.0 : 1.0);
    if (forward)
        motion->forward();
    else
        motion->reverse();
}

} // namespace AppPageTransitions
