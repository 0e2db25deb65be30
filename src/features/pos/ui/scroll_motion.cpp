/*
 * Animates a scroll bar's value to a clamped target, with the running motion kept as a named child
 * of the bar so the next call can find it.
 */
#include "features/pos/ui/scroll_motion.h"

#include "core/theme/motion.h"

#include <QPointer>
#include <QScrollBar>

#include <algorithm>

void glideScroll(QScrollBar *bar, int target, int ms)
{
    static const QString kName = QStringLiteral("glide");
    // Must come before the early return: an older glide would otherwise keep moving the bar.
    delete bar->findChild<Motion *>(kName, Qt::FindDirectChildrenOnly);
    const int from = bar->value();
    const int to = std::clamp(target, bar->minimum(), bar->maximum());
    if (from == to)
        return;
    auto *motion = new Motion(ms, bar);
    motion->setObjectName(kName);
    motion->setCurve(QEasingCurve::OutCubic);
    QObject::connect(motion, &Motion::changed, bar,
                     [bar, from, to](qreal t) { bar->setValue(from + int(std::lround((to - from) * t))); });
    QObject::connect(motion, &Motion::finished, motion, &QObject::deleteLater);
    motion->forward();
}
