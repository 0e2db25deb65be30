#pragma once

#include "core/utils/json.h"

#include <QByteArray>

#include <memory>
#include <optional>

// Reads the "quantity" of records of the "stock" store from their stored text, without making
// a map of each: a store holds a few records per product, hundreds of thousands in all. The
// value is the one parsing the whole record gives, of the same kind.
//
// One reader serves one thread, record after record.
class StockRecordReader
{
public:
    StockRecordReader();
    ~StockRecordReader();
    StockRecordReader(const StockRecordReader &) = delete;
    StockRecordReader &operator=(const StockRecordReader &) = delete;

    // The record's "quantity" (null when it has none); none when the text is no JSON map, as
    // Json::parse reads it.
    std::optional<json::value> quantity(const QByteArray &text);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
