#pragma once

#include "core/theme/depth.h"

#include <QGraphicsEffect>

class QWidget;

// Draws a card's shadows outside its widget and, while it animates, its opacity and scale.
// A widget holds one graphics effect, so shadow, fade and zoom share this one. At rest
// (opaque, unscaled) the widget paints straight through without an off-screen copy.
class SurfaceEffect final : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit SurfaceEffect(const Decoration &decoration, QObject *parent = nullptr);

    void setDecoration(const Decoration &decoration);
    const Decoration &decoration() const { return m_decoration; }

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    // Zoom about the widget's centre.
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);

    QRectF boundingRectFor(const QRectF &rect) const override;

    // How often the shadows were drawn: a repaint inside the card's face draws none.
    int shadowsDrawn() const { return m_shadowsDrawn; }

    // Qt draws a widget straight through its effect with a painter of its own on the window's
    // surface; an effect below it then cannot start another one there, prints a warning and
    // loses that widget from the frame, and one drawn inside another effect's copy lands at
    // that copy's place. Such a widget draws through an off-screen copy of its own instead.
    // Only widgets given their effect through hold() count.
    static bool needsOwnCopy(const QWidget *widget);

    // Gives `widget` its graphics effect (none takes it away), as QWidget::setGraphicsEffect
    // does, and keeps the widget among those that hold one. needsOwnCopy runs on every paint of
    // a card and asks those few widgets, not every widget of the window below the card.
    static void hold(QWidget *widget, QGraphicsEffect *effect);

protected:
    void draw(QPainter *painter) override;

private:
    Decoration m_decoration;
    qreal m_opacity = 1;
    qreal m_scale = 1;
    int m_shadowsDrawn = 0;
};
