#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class Clock;
class LocalDb;

// A write whose answer was lost on the way (ApiException::outcomeUnknown) may have been booked.
// The doubt is kept in the device's database, for its store, under the kind of write and its
// target (the contact, the invoice, the pair of boxes, the import): a later Save of the same
// kind on the same target, from the same sheet, one opened afresh or after a restart, first
// asks the service what it holds, sends again only when the first one surely did not land,
// and when the service's records cannot tell, lets the user decide, naming what may already
// be saved. The doubt goes when the service's records settle it, or when a send the user
// chose has an answer of its own.
//
// A write goes out only while its sheet is open and the session it was pressed in stands
// (the guard): whatever it waits for first (the look before it, the read-back of a doubt)
// ends in nothing sent when that is over. Made for one press of Save; copies are cheap.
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
        // A judge that tells from the look after alone spares the request before each write.
        bool looksBefore = true;
    };

    // What one write is: enough to make its check again once its sheet is gone.
    struct Subject
    {
        // As sent.
        json::object body;
        // Names the write, for the question put to the user when the records cannot tell.
        QString what;
        // The money it moves, or the rows it sends.
        std::optional<double> amount = std::nullopt;
        // What else its check needs that the body does not say (the shift a closing closes, the
        // month a pay-all paid).
        json::object about = {};
    };
    // The check of one kind of write, made from the write: the same for a write about to go and
    // for one kept in doubt since an earlier run.
    using CheckOf = std::function<Check(const Subject &)>;

    // A write kept in doubt.
    struct Kept
    {
        Subject subject;
        // The look taken right before it went out.
        std::optional<json::object> before;
        QDateTime at;
    };

    // Where a doubt is kept: one store's writes of one kind on one target.
    struct Place
    {
        LocalDb *db = nullptr;
        qint64 tenant = 0;
        QString kind;
        QString target;
        // Stamps the time a doubt is kept; none is the system's.
        const Clock *clock = nullptr;
    };

    // Whether the sheet that pressed Save is still open and the session it was pressed in
    // still stands. None always holds.
    using Guard = std::function<bool()>;

    // The write's sheet closed or its session ended or changed hands before it went out:
    // nothing was sent.
    class Abandoned : public std::exception
    {
    public:
        const char *what() const noexcept override { return "the write's sheet or session is gone: nothing was sent"; }
    };

    // A judge over a list the write adds to. Rows are told apart by their `id`, else by their
    // whole content. A row of `now` that `matches` and is not in `before` means the write
    // landed; none means it did not. Without a list before, only a list holding no matching row
    // at all can tell (absent); one holding such a row is unclear.
    static Verdict newRow(const json::array *before, const json::array &now,
                          const std::function<bool(const json::object &)> &matches);

    // Asked with the kept write's `what`; true sends the write again.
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
        // The service's records could not tell, and the user decided.
        bool asked = false;
    };

    UnsureWrite(Place place, CheckOf checkOf, Guard guard = {});

    bool inDoubt() const;
    // The write kept in doubt here, if any.
    std::optional<Kept> kept() const;

    // What became of the write in doubt. A look that cannot reach the service fails as the
    // network does and leaves the doubt in place; any other failure of it cannot tell. Throws
    // Abandoned when the guard no longer holds after the look or the question: the doubt stays.
    QCoro::Task<Settlement> settle(Ask ask) const;
    // Sends, after the look before when the check wants one, and only while the guard holds
    // (else Abandoned). A lost answer keeps this write in doubt, in place of any before it; a
    // success settles the doubt that was kept when it began (the user chose to send it again);
    // a refusal, or a write that never left, leaves that doubt as it was.
    QCoro::Task<json::object> send(Write write, Subject subject) const;
    // Keeps a write in doubt whose lost answer its sender met itself (an expense kept in the
    // outbox under its uuid). `before` is the look taken before it went, if any.
    void keep(Subject subject, std::optional<json::object> before = std::nullopt) const;
    // Drops the doubt kept here.
    void forget() const;

    enum class Outcome {
        sent,
        alreadySaved,
        keptBack,
        // The sheet closed or the session ended or changed hands on the way: nothing was sent.
        abandoned,
    };
    struct Result
    {
        Outcome outcome = Outcome::sent;
        // The write's reply envelope when sent; the record the write in doubt made when it had
        // landed already.
        json::object reply;
    };
    // settle() then, unless the write in doubt landed or was kept back, send(): what a sheet
    // does on each press of Save.
    QCoro::Task<Result> sendOnce(Write write, Subject subject, Ask ask) const;

    // The key a doubt is kept under in LocalDb::doubts.
    static QString keyOf(const Place &place);

private:
    std::optional<json::object> record() const;
    void write(const Kept &kept) const;
    bool stillMine() const;

    Place m_place;
    CheckOf m_checkOf;
    Guard m_guard;
};
