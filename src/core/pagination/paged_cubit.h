#pragma once

#include "core/pagination/paged.h"
#include "core/utils/cubit.h"
#include "core/utils/json.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

// What a list screen shows: the last good page, whether a load runs, the last failure, and the
// filters and page size the next load uses.
template<typename T>
struct PagedState
{
    static constexpr int kDefaultPerPage = 10;

    std::optional<Paged<T>> page;
    bool loading = true;
    std::exception_ptr error;
    // Sent as query parameters; text keys, JSON values, in the order they were set.
    json::object filters;
    int perPage = kDefaultPerPage;
};

// The state holder behind a paged list. Loads nothing by itself; its owner calls load. Only the
// newest request may publish: an older reply (success or failure) that arrives late is dropped,
// so a slow first search can never overwrite the answer to what the user typed since.
template<typename T>
class PagedCubit : public Cubit<PagedState<T>>
{
public:
    using State = PagedState<T>;
    using Fetch = std::function<QCoro::Task<Paged<T>>(int page, int perPage, json::object filters)>;

    explicit PagedCubit(Fetch fetch, json::object filters = {}, QObject *parent = nullptr)
        : Cubit<State>(initialState(std::move(filters)), parent), m_fetch(std::move(fetch))
    {
    }

    // Completes when the reply has been published or dropped; a failing fetch never escapes.
    QCoro::Task<> load(int page = 1)
    {
        const qint64 ticket = ++m_requests;
        {
            State next = this->state();
            next.loading = true;
            next.error = nullptr;
            this->emit(std::move(next));
        }

        // The holder may be closed or deleted while the fetch is out (its screen went away).
        QPointer<CubitBase> alive(this);
        std::optional<Paged<T>> reply;
        std::exception_ptr failure;
        try {
            reply = co_await m_fetch(page, this->state().perPage, this->state().filters);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive || this->isClosed() || ticket != m_requests)
            co_return;

        State next = this->state();
        next.loading = false;
        if (failure) {
            next.error = failure;
        } else {
            next.page = std::move(reply);
            next.error = nullptr;
        }
        this->emit(std::move(next));
    }

    // Reloads the page shown, or the first when none is.
    QCoro::Task<> refresh()
    {
        const std::optional<Paged<T>> &shown = this->state().page;
        return load(shown ? int(shown->page) : 1);
    }

    QCoro::Task<> setPerPage(int size)
    {
        State next = this->state();
        next.perPage = size;
        next.loading = true;
        this->emit(std::move(next));
        return load(1);
    }

    // Merges into the filters: null or the empty text removes a key, anything else sets it.
    QCoro::Task<> setFilters(const json::object &changes)
    {
        State next = this->state();
        for (const auto &entry : changes) {
            const json::value &value = entry.value();
            if (value.is_null() || (value.is_string() && value.get_string().empty()))
                next.filters.erase(entry.key());
            else
                next.filters[entry.key()] = value;
        }
        next.loading = true;
        next.error = nullptr;
        this->emit(std::move(next));
        return load(1);
    }

    QCoro::Task<> setFilter(const QString &key, json::value value)
    {
        json::object change;
        change[Json::jstr(key)] = std::move(value);
        return setFilters(change);
    }

private:
    static State initialState(json::object filters)
    {
        State state;
        state.filters = std::move(filters);
        return state;
    }

    Fetch m_fetch;
    qint64 m_requests = 0;
};
