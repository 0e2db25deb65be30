#pragma once

#include "features/products/data/product.h"

#include <QByteArray>

#include <memory>
#include <string_view>

class HeldBlocks;

// Reads records of the "products" store into the catalogue's compact form (FlatProduct) straight
// from their stored JSON text: no JSON tree is made of a record on the way, every number keeps the
// exact kind the text gives it, and products with the same keys share one key list. A record
// read here and one parsed whole and written from its map give the same bytes.
//
// One reader serves one thread, record after record.
class ProductRecordReader
{
public:
    ProductRecordReader();
    ~ProductRecordReader();
    ProductRecordReader(const ProductRecordReader &) = delete;
    ProductRecordReader &operator=(const ProductRecordReader &) = delete;

    // Reads one record. False for a record that is not active ("is_active" exactly false): it
    // makes no product. Throws Json::FormatError for a text that is no JSON (as Json::parse
    // reads it: the same depth limit, invalid UTF-8 refused) and LocalDbTypeError for a record
    // that is not a map.
    bool read(const QByteArray &text);

    // The record read last as a product, with `stock` as its "stock": in the record's own place
    // when it has one, else after its other keys. Made in `blocks` when given.
    Product make(const json::object &stock, HeldBlocks *blocks = nullptr);
    // The same with the "stock" value already written as a product's slot holds it
    // (FlatProduct::encode).
    Product makeWithStock(std::string_view encodedStock, HeldBlocks *blocks = nullptr);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
