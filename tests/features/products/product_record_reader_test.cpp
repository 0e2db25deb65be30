#include "features/products/data/product_record_reader.h"

#include "core/storage/local_db.h"
#include "features/products/data/product_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The same value, kinds included (1, 1.0 and an unsigned 1 differ), maps in the same order.
void expectSameValue(const json::value &actual, const json::value &expected, const std::string &where)
{
    ASSERT_EQ(actual.kind(), expected.kind()) << where;
    if (const json::object *map = expected.if_object()) {
        const json::object &got = actual.get_object();
        ASSERT_EQ(got.size(), map->size()) << where;
        auto g = got.begin();
        for (const json::key_value_pair &entry : *map) {
            ASSERT_EQ(g->key(), entry.key()) << where;
            expectSameValue(g->value(), entry.value(), where + "." + std::string(entry.key()));
            ++g;
        }
    } else if (const json::array *list = expected.if_array()) {
        const json::array &got = actual.get_array();
        ASSERT_EQ(got.size(), list->size()) << where;
        for (std::size_t i = 0; i < list->size(); ++i)
            expectSameValue(got[i], (*list)[i], where + "[" + std::to_string(i) + "]");
    } else {
        EXPECT_EQ(actual, expected) << where;
    }
}

// The product as it was made before records were read as they come: the record parsed whole,
// its map written value by value, the stock in its place or last.
Product fromWholeMap(const json::object &record, const json::object &stock)
{
    const auto layout = ProductLayout::of(record, ProductKey::stock);
    const std::size_t stockSlot = std::size_t(layout->slotOf(ProductKey::stock));
    auto entry = record.begin();
    return Product(std::make_shared<FlatProduct>(layout, [&](std::size_t slot, FlatProduct::Writer &out) {
        if (slot == stockSlot)
            out.value(stock);
        else
            out.value(entry->value());
        if (entry != record.end())
            ++entry;
    }));
}

const FlatProduct &flat(const Product &product)
{
    return dynamic_cast<const FlatProduct &>(productData(product));
}

} // namespace

// Every record the store may hold comes out as the whole parse would have made it: the same
// bytes, the same keys in the same order, every number of the kind its text gives. One reader
// reads them all one after another, as a batch is read.
TEST(ProductRecordReader, ReadsEachRecordAsItsParsedMapWouldBeWritten)
{
    // Escapes long enough to come from the parser in pieces.
    std::string escaped = "\"";
    for (int i = 0; i < 3000; ++i)
        escaped += "a\\\"\\u0639";
    escaped += "\"";
    std::string manyEntries = "[";
    std::string manyKeys = "{";
    for (int i = 0; i < 300; ++i) {
        manyEntries += (i ? "," : "") + std::to_string(i);
        manyKeys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":{\"b\":[" + std::to_string(i) + "]}";
    }
    manyEntries += "]";
    manyKeys += "}";

    const std::vector<std::string> records = {
        R"({"id":1,"name":"Tea","sku":"T-1","sell_price":12.5,"is_active":true})",
        R"({"id":2,"name":"Tea 2","sku":"T-2","sell_price":12,"is_active":true})", // same keys: same layout
        R"({"id":3,"zero":0,"minus_zero":-0,"real_zero":0.0,"one_e2":1e2,"big":18446744073709551615,)"
        R"("small":-9223372036854775808,"past":18446744073709551616,"tiny":5e-324,"frac":-0.125})",
        R"({"name":"\u0639\u0635\u064a\u0631 \ud83c\udf4b","esc":"tab\t\"q\" \\ \/","empty":"","":"empty key"})",
        R"({"id":4,"stock":{"9":1},"sku":"in the middle"})",
        R"({"id":5,"barcodes":[{"barcode":"B1","multiplier":6,"price":99.5},["not a map"],null,true,false]})",
        R"({"nested":{"list":[1,[],{}],"map":{"a":{"b":{"c":[[[]]]}}}},"flags":[true,false,null]})",
        R"(  { "spaced" : [ 1 , 2 ] , "x" : { } }  )",
        R"({})",
        R"({"id":6,"is_active":"false","also":0})", // only exactly false is inactive
        R"({"id":7,"inner":{"is_active":false}})",
        "{\"long\":" + escaped + ",\"id\":8}",
        "{\"list\":" + manyEntries + ",\"map\":" + manyKeys + ",\"after\":1}",
        // A key met twice: the whole parse keeps one value for it; so must the product.
        R"({"id":9,"barcodes":[{"barcode":"A","barcode":"B"}],"name":"twice inside"})",
        R"({"id":10,"name":"first","sku":"S","name":"second"})",
        R"({"id":11,"name":"Tea","sku":"T-1","sell_price":12.5,"is_active":true})", // back to the first layout
    };
    const json::object stock{{"1", 2.5}, {"2", -3}, {"3", "text"}};

    ProductRecordReader reader;
    for (const std::string &text : records) {
        ASSERT_TRUE(reader.read(QByteArray::fromStdString(text))) << text;
        const Product read = reader.make(stock);
        const Product expected = fromWholeMap(Json::parseObject(QByteArray::fromStdString(text)), stock);
        EXPECT_EQ(flat(read).layout().size(), flat(expected).layout().size()) << text;
        EXPECT_EQ(flat(read).heldBytes(), flat(expected).heldBytes()) << text;
        expectSameValue(read.json(), expected.json(), text.substr(0, 60));
    }
}

// What the whole parse refuses is refused, and an inactive record makes no product; the
// reader goes on reading the next record after each.
TEST(ProductRecordReader, RefusesWhatTheWholeParseRefusesAndSkipsInactiveRecords)
{
    enum class Outcome { product, inactive, notJson, notAMap };
    struct Case
    {
        std::string text;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {R"({"id":1,"is_active":false})", Outcome::inactive},
        {R"({"is_active":false,"id":2,"barcodes":[1,2]})", Outcome::inactive},
        {R"({"id":3,"is_active":null})", Outcome::product},
        {R"({"id":4,"is_active":false,"is_active":true})", Outcome::product}, // the last one holds
        {R"({"id":5,"is_active":true,"is_active":false})", Outcome::inactive},
        {R"({"id":6)", Outcome::notJson},
        {R"({"id":7} {"id":8})", Outcome::notJson},
        {R"({"id":9,})", Outcome::notJson},
        {"{\"name\":\"\xff\"}", Outcome::notJson},
        {"", Outcome::notJson},
        {std::string(300, '[') + std::string(300, ']'), Outcome::notJson}, // deeper than the limit
        {"{\"deep\":" + std::string(200, '[') + std::string(200, ']') + "}", Outcome::product},
        {R"([{"id":10}])", Outcome::notAMap},
        {R"("text")", Outcome::notAMap},
        {R"(12)", Outcome::notAMap},
        {R"({"id":11,"name":"after the failures"})", Outcome::product},
    };
    ProductRecordReader reader;
    for (const Case &c : cases) {
        const QByteArray text = QByteArray::fromStdString(c.text);
        const std::string where = c.text.substr(0, 60);
        switch (c.outcome) {
        case Outcome::product:
            ASSERT_TRUE(reader.read(text)) << where;
            expectSameValue(reader.make({}).json(), fromWholeMap(Json::parseObject(text), {}).json(), where);
            break;
        case Outcome::inactive: EXPECT_FALSE(reader.read(text)) << where; break;
        case Outcome::notJson: EXPECT_THROW(reader.read(text), Json::FormatError) << where; break;
        case Outcome::notAMap: EXPECT_THROW(reader.read(text), LocalDbTypeError) << where; break;
        }
    }
}
