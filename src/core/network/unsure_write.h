#pragma once

#include "core/utils/json.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// A write whose answer was lost on the way (ApiException::outcomeUnknown) may have been booked.
// The screen that sent it keeps one of these: before the same thing goes out again it asks the
// service what it holds, sends again only when the first one surely did not land, and when the
// service's records cannot tell, lets the user decide, naming what may already be saved.
// Copies share one doubt, so a coroutine holds its own copy while the screen may be gone.
class UnsureWrite
{
public:
    // What a look at the service's records says about the write in doubt.
    struct Verdict
    {
        enum class Kind { landed, absent, unclear };
        Kind kind = Kind::unclear;
        // What the write made, as the service holds it, when the look shows it.
        json::object record;

        static Verdict landed(json::object record = {}) { return {Kind::landed, std::move(record)}; }
        static Verdict absent() { return {Kind::absent, {}}; }
        static Verdict unclear() { return {Kind::unclear, {}}; }
    };

    // How a screen learns what became of one write.
    struct Check
    {
        // Reads the records the write would change.
        std::function<QCoro::Task<json::object>()> look;
        // Judges from the look taken right before the write went out (none when it was not
        // taken or failed) and the look taken now.
        std::function<Verdict(const std::optional<json::object> &before, const json::object &now)> judge;
        // Names the write, for the question put to the user when the records cannot tell.
        QString what;
        // A judge that tells from the look after alone spares the request before each write.
        bool looksBefore = true;
    };

    // A judge over a list the write adds to. Rows are told apart by their `id`, else by their
    // whole content. A row of `now` that `matches` and is not in `before` means the write
    // landed; none means it did not. Without a list before, only a list holding no matching row
    // at all can tell (absent); one holding such a row is unclear.
    static Verdict newRow(const json::array *before, const json::array &now,
                          const std::function<bool(const json::object &)> &matches);

    // Asked with Check::what; true sends the write again.
    using Ask = std::function<QCoro::Task<bool>(QString what)>;
    using Write = std::function<QCoro::Task<json::object>()>;

    enum class Settled {
        clear,     // nothing was in doubt
        landed,    // the write in doubt was booked: `record` is what it made
        sendAgain, // it was not, or the user chose to send it again
        keptBack,  // the user chose not to send it again; it stays in doubt
    };
    struct Settlement
    {
        Settled settled = Settled::clear;
        json::object record;
    };

    UnsureWrite();

    bool inDoubt() const;
    // What became of the write in doubt. A look that cannot reach the service fails as the
    // network does and leaves the doubt in place; any other failure of it cannot tell.
    QCoro::Task<Settlement> settle(Ask ask) const;
    // Sends, after the look before when the check wants one. A lost answer leaves this write in
    // doubt (with its check) and fails as before; any other outcome clears nothing and adds none.
    QCoro::Task<json::object> send(Write write, Check check) const;

    enum class Outcome { sent, alreadySaved, keptBack };
    struct Result
    {
        Outcome outcome = Outcome::sent;
        // The write's reply envelope when sent; the record the write in doubt made when it had
        // landed already.
        json::object reply;
    };
    // settle() then, unless the write in doubt landed or was kept back, send(): what a sheet
    // does on each press of Save.
    QCoro::Task<Result> sendOnce(Write write, Check check, Ask ask) const;

private:
    struct Doubt
    {
        Check check;
        std::optional<json::object> before;
    };
    std::shared_ptr<std::optional<Doubt>> m_doubt;
};
