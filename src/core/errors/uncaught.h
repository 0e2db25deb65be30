#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>

// Failures that nothing else caught: an event handler that threw, work started and not
// awaited. They are reported, never lost, and the process goes on.
namespace Uncaught {

using Handler = std::function<void(std::exception_ptr)>;

// The start-up installs the handler that tells the user; none restores the console line
// alone.
void setHandler(Handler handler);
void report(std::exception_ptr error);

// Starts `task` without waiting for it; its failure is reported here.
template<typename T>
void detach(QCoro::Task<T> task)
{
    [](QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            report(std::current_exception());
        }
    }(std::move(task));
}

} // namespace Uncaught
