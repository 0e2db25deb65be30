/*
 * Files stock rows under the whole part of their product_id written as text, so a lookup has to
 * pass the id through std::to_string; rows without a readable id are left out.
 */
#include "store_indexes.h"

#include "route_helpers.h"

#include <cmath>

namespace FakeApi::Indexes {

const Index &stockByProduct()
{
    static const Index index{"product_id", [](const json::object &row, std::vector<std::string> &keys) {
                                 const json::value *id = row.if_contains("product_id");
                                 if (!id)
                                     return;
                                 const std::optional<double> number = numberOf(id);
                                 // The limit keeps the cast within what a qint64 can hold. The
                                 // cast drops fractions, filing 7.5 under 7, so users of the index
                                 // compare the id again.
                                 if (number && std::abs(*number) < 9e18)
                                     keys.push_back(std::to_string(qint64(*number)));
                             }};
    return index;
}

} // namespace FakeApi::Indexes
