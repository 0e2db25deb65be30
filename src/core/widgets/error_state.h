#pragma once

#include "core/widgets/empty_state.h"

#include <exception>
#include <functional>

// The view of a failed load with a "Try again" button. No connection (a REST failure with
// status 0) gets the offline wording; anything else the general one, with the server's
// message when there is one.
class ErrorState final : public EmptyState
{
    Q_OBJECT
public:
    ErrorState(std::exception_ptr error, std::function<void()> onRetry, QWidget *parent = nullptr);

    bool isOffline() const { return m_offline; }
    std::exception_ptr error() const { return m_error; }

    // Whether a failure means the server was not reached.
    static bool offline(const std::exception_ptr &error);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    std::exception_ptr m_error;
    bool m_offline;
};
