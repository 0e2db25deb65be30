/*
 * Holds the stock record reader to a full JSON parse. The expected quantity is worked out by
 * parsing each text whole, and the reader must agree on whether there is one, its kind and its
 * written form.
 */
#include "features/products/data/stock_record_reader.h"

#include "core/storage/local_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each stored stock text gives the quantity parsing the whole record gives, of the same kind, or
// none where that parse finds no map; one reader reads them all one after another.
TEST(StockRecordReader, ReadsTheQuantityTheWholeRecordHolds)
{
    // A JSON string of 2000 repeats, each with an escaped character and an escaped quote, so the
    // value ends at the last quote and not at an earlier one.
    std::string longText = "\"";
    for (int i = 0; i < 2000; ++i)
        longText += "1\\u0661\\\"";
    longText += "\"";
    const std::vector<std::string> texts = {
        R"({"quantity":12})",
        R"({"quantity":-3})",
        R"({"quantity":0.0})",
        R"({"quantity":2.5})",
        R"({"quantity":1e2})",
        R"({"quantity":18446744073709551615})",
        R"({"quantity":"2.5"})",
        R"({"quantity":null})",
        R"({"quantity":true})",
        R"({"other":1})",
        R"({})",
        R"({"other":{"quantity":5},"list":[{"quantity":6}]})",
        R"({"quantity":1,"quantity":2})",
        R"({"quantity":[1,{"a":2}],"after":3})",
        R"({"quantity":{"a":1}})",
        R"({"quantity":{"a":1},"quantity":4})",
        R"({"quantity":4,"quantity":{"a":1}})",
        R"( { "quantity" : 7 } )",
        "{\"quantity\":" + longText + "}",
        // No map: the index counts these and leaves them out.
        R"({"quantity":1)",
        R"({"quantity":1} 2)",
        R"([{"quantity":1}])",
        R"(5)",
        "",
        "{\"quantity\":\"\xff\"}",
    };
    // Shared by all the texts, so anything left over from a nested or broken one would show in the
    // next.
    StockRecordReader reader;
    for (const std::string &text : texts) {
        const QByteArray bytes = QByteArray::fromStdString(text);
        std::optional<json::value> expected;
        try {
            json::value whole = Json::parse(bytes);
            // An object without the key expects null, while a text that is no object expects no
            // value at all.
            if (whole.is_object()) {
                const json::value *quantity = whole.get_object().if_contains(LocalDb::kQuantityKey);
                expected = quantity ? *quantity : json::value(nullptr);
            }
        } catch (const Json::FormatError &) {
        }
        const std::optional<json::value> read = reader.quantity(bytes);
        ASSERT_EQ(read.has_value(), expected.has_value()) << text.substr(0, 60);
        if (!expected)
            continue;
        // Compared besides the written form, since a signed and an unsigned 12 are written alike.
        EXPECT_EQ(read->kind(), expected->kind()) << text.substr(0, 60);
        EXPECT_EQ(Json::writeStd(*read), Json::writeStd(*expected)) << text.substr(0, 60);
    }
}
