#pragma once

#include <QWidget>

class MotionLoop;

// A thin indeterminate progress line: a teal stretch sliding across a pale track. Runs only
// while shown.
class ProgressLine final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int thickness = 2;

    explicit ProgressLine(QWidget *parent = nullptr);

    bool isRunning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    MotionLoop *m_loop;
};
