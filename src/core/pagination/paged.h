#pragma once

#include "core/utils/fmt.h"
#include "core/utils/json.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <utility>

// The paging envelope of the server's lists.
namespace PagedKey {
inline constexpr std::string_view data = "data";
inline constexpr std::string_view meta = "meta";
inline constexpr std::string_view total = "total";
inline constexpr std::string_view page = "page";
inline constexpr std::string_view perPage = "per_page";
inline constexpr std::string_view lastPage = "last_page";
} // namespace PagedKey

// One page of a list, read from the server's paging envelope or cut from a local list.
template<typename T>
struct Paged
{
    QList<T> data;
    qint64 total = 0;  // rows in the whole filtered list
    qint64 page = 1;   // from 1
    qint64 lastPage = 1;

    // A reply without "meta" is one page holding everything it lists.
    static Paged fromJson(const json::object &reply, const std::function<T(const json::object &)> &convert)
    {
        static const json::object empty;
        const json::object *metaMap = Json::objectAt(reply, PagedKey::meta);
        const json::object &meta = metaMap ? *metaMap : empty;

        Paged paged;
        if (const json::array *rows = Json::arrayAt(reply, PagedKey::data)) {
            paged.data.reserve(qsizetype(rows->size()));
            for (const json::value &row : *rows)
                paged.data.append(convert(row.is_object() ? row.get_object() : empty));
        }
        // A null figure is an absent one: read as 0 it would be a page 0 of 0 pages.
        const auto given = [&](std::string_view key) {
            const json::value *value = Json::find(meta, key);
            return value && !value->is_null() ? value : nullptr;
        };
        const json::value *total = given(PagedKey::total);
        paged.total = total ? Fmt::toInt(total) : paged.data.size();
        const json::value *page = given(PagedKey::page);
        paged.page = page ? Fmt::toInt(page) : 1;
        const json::value *last = given(PagedKey::lastPage);
        paged.lastPage = last ? Fmt::toInt(last) : 1;
        return paged;
    }

    // The rows of `page` when the whole list is held locally (the offline product list).
    static Paged local(const QList<T> &items, qint64 page, qint64 perPage)
    {
        // A page size below 1 would divide by zero; one row per page is the nearest sense.
        perPage = std::max<qint64>(perPage, 1);
        const qint64 length = items.size();
        const qint64 start = perPage * (page - 1);
        const qint64 end = std::min(length, page * perPage);

        Paged paged;
        paged.total = length;
        paged.page = page;
        paged.lastPage = std::max<qint64>(1, (length + perPage - 1) / perPage);
        if (start >= 0 && start < length)
            paged.data = items.mid(start, end - start);
        return paged;
    }
};
