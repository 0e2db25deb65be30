/*
 * Stacks a fixed-height drag strip, with the window dots at its leading end, above the child.
 */
#include "core/window/window_frame.h"

#include "core/theme/app_colors.h"
#include "core/window/window_dots.h"
#include "core/window/window_drag_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

WindowFrame::WindowFrame(QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child), m_strip(new WindowDragBar(this)), m_dots(new WindowDots(m_strip))
{
    m_strip->setObjectName(QStringLiteral("windowFrameStrip"));
    m_strip->setFixedHeight(kStripHeight);
    // The name selector keeps this background to the strip; a bare rule would reach the dots
    // inside it too.
    m_strip->setStyleSheet(QStringLiteral("#windowFrameStrip { background: %1; }").arg(AppColors::css(AppColors::white)));
    auto *strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(kStripPadding, 0, kStripPadding, 0);
    strip->setSpacing(0);
    strip->addWidget(m_dots, 0, Qt::AlignVCenter);
    strip->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_strip);
    // Only the child stretches, so it takes all height below the strip; without one the strip
    // stands alone.
    if (m_child)
        column->addWidget(m_child, 1);
}
