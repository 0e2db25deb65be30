#pragma once

#include <QWidget>

class MotionLoop;

// Grey placeholder rows that pulse while a list loads: four columns of bars per 44-px row.
// It does not scroll; the pulse runs only while it is shown.
class SkeletonRows : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 44;
    static constexpr int pulseMs = 900;
    static constexpr qreal dimmest = 0.45;

    explicit SkeletonRows(int rows, QWidget *parent = nullptr);

    int rows() const { return m_rows; }
    // The whole list's opacity at this moment of the pulse.
    qreal opacity() const;
    bool isPulsing() const;

    // The share of its column that the bar of row `row`, column `column` fills.
    static qreal barShare(int row, int column);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_rows;
    MotionLoop *m_pulse;
};

// A list that is loading: skeleton rows, six unless told.
class LoadingView final : public SkeletonRows
{
    Q_OBJECT
public:
    explicit LoadingView(int rows = 6, QWidget *parent = nullptr) : SkeletonRows(rows, parent) {}
};
