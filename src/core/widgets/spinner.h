#pragma once

#include <QColor>
#include <QWidget>

class MotionLoop;

// An indeterminate circular progress indicator: an arc that turns and breathes. It turns
// only while shown.
class Spinner final : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int diameter = 22, qreal stroke = 2.5, QColor color = Qt::white, QWidget *parent = nullptr);

    bool isTurning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_stroke;
    QColor m_color;
    MotionLoop *m_loop;
};
