#pragma once

#include <QString>
#include <QWidget>

class AsyncButton;

// The layout every set-up step shares: a scrolling column centred at the top of the wizard's
// main area with the step's title and subtitle, its body, and the primary action in a fixed box
// at the end side.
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
};
