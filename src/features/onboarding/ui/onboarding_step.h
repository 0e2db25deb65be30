#pragma once

#include <QWidget>

#include <QCoroTask>

#include <functional>

// A page of the store set-up. Its primary action saves the step's part and then calls `onNext`
// (never after a failure), which the wizard points at its own move to the next step.
class OnboardingStep : public QWidget
{
    Q_OBJECT
public:
    using Next = std::function<QCoro::Task<>()>;

    explicit OnboardingStep(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

    Next onNext; // set by the page to its next
};
