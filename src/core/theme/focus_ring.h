#pragma once

#include <QPointer>
#include <QWidget>

// The keyboard focus outline: 2 px of brand teal at 55 % drawn just outside the control's
// edge. Shown when the focus arrives by keyboard (Tab, a shortcut), not after a click.
class FocusRing final : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal width = 2;

    // Gives `target` a ring that follows it; `radius` is the target's own corner radius.
    static void attach(QWidget *target, qreal radius);
    // The ring of `target`, when it has one.
    static FocusRing *of(const QWidget *target);

    QWidget *target() const { return m_target; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusRing(QWidget *target, qreal radius);
    void follow();

    QPointer<QWidget> m_target;
    qreal m_radius;
};
