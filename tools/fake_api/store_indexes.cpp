#include "store_indexes.h"

#include <cmath>

namespace FakeApi::Indexes {

const Index &stockByProduct()
{
    static const Index index{"product_id", [](const json::object &row, std::vector<std::string> &keys) {
                                 const json::value *id = row.if_contains("product_id");
                                 if (!id)
                                     return;
                                 std::optional<double> number;
                                 if (id->is_number()) {
                                     number = id->to_number<double>();
                                 } else if (id->is_string()) {
                                     bool ok = false;
                                     const double parsed = qstr(id->get_string()).trimmed().toDouble(&ok);
                                     if (ok)
                                         number = parsed;
                                 }
                                 if (number && std::isfinite(*number))
                                     keys.push_back(std::to_string(qint64(*number)));
                             }};
    return index;
}

} // namespace FakeApi::Indexes
