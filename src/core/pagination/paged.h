#pragma once

#include "core/errors/api_exception.h"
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

    // A reply without "meta" is one page holding everything it lists. A reply whose rows are not
    // a list, or whose page or last page is given but is no whole number from 1 (or whose total
    // is given but is no whole number from 0), is no page of this list: it throws the client's
    // unreadable-reply failure. Read as it came it would be "page 0 of 0", and every reload
    // would then ask the service for that page again. The one 0 that reads is a last page of 0
    // on a list with no rows at all, as a service counts the pages of an empty list: that list
    // is one empty page.
    static Paged fromJson(const json::object &reply, const std::function<T(const json::object &)> &convert)
    {
        static const json::object empty;
        const json::object *metaMap = Json::objectAt(reply, PagedKey::meta);
        const json::object &meta = metaMap ? *metaMap : empty;

        Paged paged;
        if (const json::value *rowsValue = Json::find(reply, PagedKey::data); rowsValue && !rowsValue->is_null()) {
            const json::array *rows = rowsValue->if_array();
            if (!rows)
                throw unusable();
            paged.data.reserve(qsizetype(rows->size()));
            for (const json::value &row : *rows)
                paged.data.append(convert(row.is_object() ? row.get_object() : empty));
        }
        // A null figure is an absent one; an absent figure takes the envelope's default.
        const auto figure = [&](std::string_view key, qint64 absent, qint64 least) {
            const json::value *value = Json::find(meta, key);
            if (!value || value->is_null())
                return absent;
            const std::optional<qint64> whole = Json::intOpt(value);
            if (!whole || *whole < least)
                throw unusable();
            return *whole;
        };
        paged.total = figure(PagedKey::total, paged.data.size(), 0);
        paged.page = figure(PagedKey::page, 1, 1);
        const bool noRows = paged.data.isEmpty() && paged.total == 0;
        paged.lastPage = std::max<qint64>(1, figure(PagedKey::lastPage, 1, noRows ? 0 : 1));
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

private:
    // The client has already taken the reply as a success; only its body is wrong.
    static ApiException unusable() { return ApiException::unreadableReply(kSuccessStatus); }
    static constexpr int kSuccessStatus = 200;
};
