#pragma once

#include <QString>
#include <QWidget>

class AsyncButton;

class QBoxLayout;
class QScrollArea;

// The layout every set-up step shares: a scrolling column centred at the top of the wizard's
// main area with the step's title and subtitle, its body, and the primary action in a fixed box
// at the end side. A step taller than the area keeps its action whole below the scrolling part,
// at the same place across: at the column's foot it would stand half under the wizard's
// bottom bar, where a click on it reaches the bar.
class StepFrame final : public QWidget
{
public:
    struct Params
    {
        QString title;
        QString subtitle;
        QWidget *body = nullptr;
        AsyncButton *action = nullptr;
    };

    static constexpr int maxColumnWidth = 760;
    static constexpr int actionWidth = 260;

    explicit StepFrame(Params params, QWidget *parent = nullptr);

    // Whether the action stands below the scrolling part.
    bool actionPinned() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeAction();

    QWidget *m_column = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_actionRow = nullptr;
    QBoxLayout *m_columnLayout = nullptr;
    QWidget *m_pinned = nullptr;
    QBoxLayout *m_pinnedLayout = nullptr;
    bool m_placing = false;
};
