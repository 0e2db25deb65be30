#pragma once

#include "core/widgets/toaster.h"

#include <QWidget>

class Motion;
class ElidedLabel;
class QTimer;
class SurfaceEffect;

// The view of one toast. Enters sliding and fading from the left, lives its duration
// (paused while the pointer is over it), then leaves the way it came and takes itself off
// the stack.
class ToastCard final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int enterMs = 180;
    static constexpr int glideMs = 180;

    ToastCard(QWidget *window, const QString &message, ToastKind kind, const QList<ToastAction> &actions,
              int lifeMs);

    ToastKind kind() const { return m_kind; }
    QString message() const;
    int lifeMs() const { return m_lifeMs; }
    // Share of the life already spent, 0..1; the bar at the bottom shows the rest.
    qreal lifeProgress() const;
    bool isLeaving() const { return m_leaving; }
    // Whether it stands still in its place: fully in, not gliding, not leaving.
    bool atRest() const;

    // Runs the leaving motion, then closes. Safe to call twice.
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class Toaster;
    void relayout();
    void place();
    QColor accent() const;
    bool pointerRests() const;
    void holdWhilePointerRests();

    ToastKind m_kind;
    int m_lifeMs;
    ElidedLabel *m_message = nullptr;
    SurfaceEffect *m_effect = nullptr;
    Motion *m_enter = nullptr;
    Motion *m_life = nullptr;
    Motion *m_glide = nullptr;
    qreal m_glideFrom = 0;
    qreal m_entrance = 0;
    // The card's top in the window, and the top it glides to; none until first placed.
    qreal m_top = -1;
    int m_targetTop = -1;
    bool m_leaving = false;
    // Between the pointer's enter and leave events.
    bool m_hovered = false;
    // Looks while the card is held for a pointer that no enter event announced.
    QTimer *m_restingPointer = nullptr;
};
