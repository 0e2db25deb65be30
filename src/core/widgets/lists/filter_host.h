#pragma once

#include "core/pagination/paged_cubit.h"
#include "core/utils/cubit.h"
#include "core/utils/json.h"

#include <QPointer>

#include <functional>

// The toolbar's view of a list's state holder, whatever its row type: the filters it holds and
// the way to change them. The search field, sort menu, chips and date bar need nothing more.
struct FilterHost
{
    QPointer<CubitBase> source; // tells when the filters may have changed
    std::function<json::object()> filters;
    std::function<void(const json::object &)> setFilters;

    template<typename T>
    static FilterHost of(PagedCubit<T> *cubit)
    {
        QPointer<PagedCubit<T>> alive(cubit);
        return FilterHost{
            cubit,
            [alive] { return alive ? alive->state().filters : json::object{}; },
            [alive](const json::object &changes) {
                // The holder publishes every step and never lets a failure escape a load.
                if (alive)
                    alive->setFilters(changes);
            },
        };
    }

    void setFilter(std::string_view key, json::value value) const
    {
        json::object change;
        change[key] = std::move(value);
        setFilters(change);
    }
};
