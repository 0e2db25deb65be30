/*
 * Turns the stored JSON text of one product record into a FlatProduct in two steps. read() runs a
 * push parser whose handler writes each top-level value into one buffer and notes where it starts;
 * make() or makeWithStock() then hands those bytes over slot by slot, with the stock put in.
 * Records with a repeated key are parsed into a JSON map instead, and `wholeMap` tells the second
 * step which source to use. Buffers and layout stay in Parts from record to record, so a product
 * must be made before the next read(), and only after a read() that returned true.
 */
#include "features/products/data/product_record_reader.h"

#include "core/storage/local_db.h"
#include "features/products/data/flat_encoding.h"
#include "features/products/data/held_blocks.h"
#include "features/products/data/product_data.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using RecordTag = FlatEncoding::Tag;

// Deep enough for any real record, as Json::parse reads.
constexpr std::size_t kRecordMaxDepth = 256;

json::parse_options recordParseOptions()
{
    json::parse_options options;
    options.max_depth = kRecordMaxDepth;
    options.allow_invalid_utf8 = false;
    return options;
}

// Whether a key comes twice. A map met that way is read as a whole map reads it (its last
// value kept), which the encoding written as the text goes could not tell.
bool keysRepeat(std::vector<std::string_view> &keys)
{
    if (keys.size() < 2)
        return false;
    if (keys.size() <= 8) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            for (std::size_t j = i + 1; j < keys.size(); ++j)
                if (keys[i] == keys[j])
                    return true;
        return false;
    }
    // Sorting loses the order of the keys, so callers pass a list they can spare.
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// Writes a record's values in the compact encoding as the parser meets them. The top-level
// map's values are written one after another without their keys, which are kept apart: the
// product's layout names them.
struct RecordEncoder
{
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    // A list or map still open: where its count goes, and where its keys begin in `keyAt`.
    struct Open
    {
        // Offsets, not pointers, because `out` moves as it grows.
        std::size_t countAt;
        std::size_t keysFrom;
    };

    std::string out;
    std::string pending; // a text or key that comes in pieces
    std::string topKeyText;
    std::vector<std::pair<std::size_t, std::size_t>> topKeys; // into topKeyText
    // A value ends where the next one begins, the last one at the end of `out`.
    std::vector<std::size_t> valueStart; // of each top-level value, in `out`
    std::vector<Open> open;
    std::vector<std::size_t> keyAt; // the keys of the maps still open, in `out`
    std::vector<std::string_view> compared;
    // Counts the top-level map as 1 although that map has no entry in `open`.
    std::size_t depth = 0;
    bool topIsMap = false;
    // Set for nested maps only; read() checks the top-level keys itself.
    bool repeatedKey = false;
    bool inactive = false;
    // True only between a top-level "is_active" key and its value, so a nested false is never
    // taken for the flag.
    bool activeFlagNext = false;

    // A text that failed halfway leaves pieces in `pending` and entries in `open`, which would
    // spoil the next record.
    void reset()
    {
        out.clear();
        pending.clear();
        topKeyText.clear();
        topKeys.clear();
        valueStart.clear();
        open.clear();
        keyAt.clear();
        depth = 0;
        topIsMap = false;
        repeatedKey = false;
        inactive = false;
        activeFlagNext = false;
    }

    bool atTop() const { return depth == 1 && topIsMap; }

    void tag(RecordTag t) { out.push_back(char(t)); }

    void text(std::string_view s)
    {
        FlatEncoding::putCount(out, s.size());
        out.append(s);
    }

    // The whole of a text that may have come in pieces; `pending` is emptied after use.
    std::string_view whole(std::string_view last)
    {
        // The view may point into `pending`, so callers use it before they clear that.
        if (pending.empty())
            return last;
        pending.append(last);
        return pending;
    }

    void begin(RecordTag t)
    {
        tag(t);
        open.push_back({out.size(), keyAt.size()});
        out.push_back(0); // the count, when it is known
        ++depth;
    }

    void end(std::size_t count)
    {
        --depth;
        const Open closed = open.back();
        open.pop_back();
        keyAt.resize(closed.keysFrom);
        if (count < 0x80) {
            out[closed.countAt] = char(count);
        } else {
            std::string bytes;
            FlatEncoding::putCount(bytes, count);
            // From 128 on the count no longer goes into the reserved byte, and putCount's bytes
            // replace it. What follows may shift, but the offsets still kept (outer counts, outer
            // keys, value starts) all lie before this place.
            out.replace(closed.countAt, 1, bytes);
        }
    }

    bool on_document_begin(json::error_code &) { return true; }
    bool on_document_end(json::error_code &) { return true; }

    bool on_object_begin(json::error_code &)
    {
        activeFlagNext = false;
        if (depth == 0) {
            topIsMap = true;
            depth = 1;
            return true;
        }
        begin(RecordTag::map);
        return true;
    }

    bool on_object_end(std::size_t count, json::error_code &)
    {
        // The top-level map writes no tag and no count, so there is nothing to close.
        if (atTop()) {
            depth = 0;
            return true;
        }
        // Must run before end(), which drops these keys from `keyAt`. One repeat anywhere sends
        // the whole record to readWhole(), so later maps need no check.
        if (!repeatedKey && count > 1) {
            compared.clear();
            for (std::size_t k = open.back().keysFrom; k < keyAt.size(); ++k)
                compared.push_back(FlatEncoding::textAt(out, keyAt[k]));
            repeatedKey = keysRepeat(compared);
        }
        end(count);
        return true;
    }

    bool on_array_begin(json::error_code &)
    {
        activeFlagNext = false;
        begin(RecordTag::list);
        return true;
    }

    bool on_array_end(std::size_t count, json::error_code &)
    {
        end(count);
        return true;
    }

    bool on_key_part(json::string_view s, std::size_t, json::error_code &)
    {
        pending.append(s.data(), s.size());
        return true;
    }

    bool on_key(json::string_view s, std::size_t, json::error_code &)
    {
        const std::string_view key = whole({s.data(), s.size()});
        if (atTop()) {
            topKeys.emplace_back(topKeyText.size(), key.size());
            topKeyText.append(key);
            // Nothing is written between a top-level key and its value, so the value begins here.
            valueStart.push_back(out.size());
            activeFlagNext = key == ProductKey::isActive;
        } else {
            keyAt.push_back(out.size());
            text(key);
        }
        pending.clear();
        return true;
    }

    bool on_string_part(json::string_view s, std::size_t, json::error_code &)
    {
        pending.append(s.data(), s.size());
        return true;
    }

    bool on_string(json::string_view s, std::size_t, json::error_code &)
    {
        activeFlagNext = false;
        tag(RecordTag::text);
        text(whole({s.data(), s.size()}));
        pending.clear();
        return true;
    }

    bool on_number_part(json::string_view, json::error_code &) { return true; }

    bool on_int64(std::int64_t n, json::string_view, json::error_code &)
    {
        activeFlagNext = false;
        tag(RecordTag::integer);
        FlatEncoding::putCount(out, FlatEncoding::zigzag(n));
        return true;
    }

    // Reached only by integers too large for a signed 64-bit number: 9223372036854775808 comes
    // here, one less goes to on_int64.
    bool on_uint64(std::uint64_t n, json::string_view, json::error_code &)
    {
        activeFlagNext = false;
        tag(RecordTag::unsignedInteger);
        FlatEncoding::putCount(out, n);
        return true;
    }

    bool on_double(double d, json::string_view, json::error_code &)
    {
        activeFlagNext = false;
        tag(RecordTag::real);
        // The bytes as they lie in memory, so the number keeps every bit.
        out.append(reinterpret_cast<const char *>(&d), sizeof d);
        return true;
    }

    bool on_bool(bool b, json::error_code &)
    {
        // Only a real false counts; 0 or null leaves the record active.
        if (activeFlagNext && !b)
            inactive = true;
        activeFlagNext = false;
        tag(b ? RecordTag::yes : RecordTag::no);
        return true;
    }

    bool on_null(json::error_code &)
    {
        activeFlagNext = false;
        tag(RecordTag::null);
        return true;
    }

    bool on_comment_part(json::string_view, json::error_code &) { return true; }
    bool on_comment(json::string_view, json::error_code &) { return true; }
};

// A record read whole into a JSON map, for the few the encoder cannot take as they come. One
// scratch area serves record after record.
class WholeRecord
{
public:
    WholeRecord()
        : m_scratch(m_first, sizeof m_first), m_parser({}, recordParseOptions())
    {
    }

    // The returned value, and any pointer into it, lasts until the next parse.
    const json::value &parse(const QByteArray &text)
    {
        m_value = nullptr;
        // Hands back the last record's memory, so this parse starts in `m_first` again.
        m_scratch.release();
        m_parser.reset(json::storage_ptr(&m_scratch));
        std::error_code error;
        m_parser.write(text.constData(), std::size_t(text.size()), error);
        if (error)
            throw Json::FormatError("Invalid JSON: " + error.message());
        m_value = m_parser.release();
        return m_value;
    }

private:
    alignas(std::max_align_t) unsigned char m_first[4 * 1024];
    json::monotonic_resource m_scratch;
    json::parser m_parser;
    json::value m_value;
};

[[noreturn]] void notAProductMap()
{
    throw LocalDbTypeError("A record of \"products\" is not a map");
}

} // namespace

struct ProductRecordReader::Parts
{
    Parts()
        : parser(recordParseOptions())
    {
    }

    json::basic_parser<RecordEncoder> parser;
    std::vector<std::string_view> keys;
    std::unique_ptr<WholeRecord> whole;
    const json::object *wholeMap = nullptr; // the record read last, when it was read whole
    // Kept across records: products with the same keys share it, and other keys bring a new one.
    std::shared_ptr<const ProductLayout> layout;

    RecordEncoder &encoder() { return parser.handler(); }

    // Second reading of a text read() has already gone through, with the same rule for inactive
    // records. On false `wholeMap` stays null and the layout stays as it was.
    bool readWhole(const QByteArray &text)
    {
        if (!whole)
            whole = std::make_unique<WholeRecord>();
        const json::value &value = whole->parse(text);
        if (!value.is_object())
            notAProductMap();
        const json::object &map = value.get_object();
        const json::value *flag = Json::find(map, ProductKey::isActive);
        if (flag && flag->is_bool() && !flag->get_bool())
            return false;
        if (!layout || !layout->describes(map, ProductKey::stock))
            layout = ProductLayout::of(map, ProductKey::stock);
        wholeMap = &map;
        return true;
    }
};

ProductRecordReader::ProductRecordReader()
    : m_parts(std::make_unique<Parts>())
{
}

ProductRecordReader::~ProductRecordReader() = default;

bool ProductRecordReader::read(const QByteArray &text)
{
    Parts &p = *m_parts;
    // A pointer left from an earlier record would make the next product from that record's map.
    p.wholeMap = nullptr;
    RecordEncoder &encoder = p.encoder();
    encoder.reset();
    p.parser.reset();
    std::error_code error;
    const std::size_t used = p.parser.write_some(false, text.constData(), std::size_t(text.size()), error);
    // write_some() stops after the first value, so leftover characters, such as the x in {} x, are
    // made an error here.
    if (!error && used < std::size_t(text.size()))
        error = json::make_error_code(json::error::extra_data);
    if (error)
        throw Json::FormatError("Invalid JSON: " + error.message());
    if (!encoder.topIsMap)
        notAProductMap();

    // The views are made only now that topKeyText no longer grows and moves.
    p.keys.clear();
    for (const auto &[at, length] : encoder.topKeys)
        p.keys.emplace_back(encoder.topKeyText.data() + at, length);
    const bool known = p.layout && p.layout->describes(p.keys, ProductKey::stock);
    if (encoder.repeatedKey || !known) {
        // A copy, as keysRepeat() may sort it while `p.keys` must keep the record's order.
        std::vector<std::string_view> sorted = p.keys;
        if (encoder.repeatedKey || keysRepeat(sorted))
            return p.readWhole(text);
    }
    // Comes after the repeat check: with "is_active" given as false and then true, the last value
    // decides, and `inactive` would say otherwise.
    if (encoder.inactive)
        return false;
    if (!known) {
        std::vector<std::string_view> keys = p.keys;
        // Keys id and name give the layout id, name, stock; makeWithStock() counts on stock being
        // last when the record has none.
        if (std::find(keys.begin(), keys.end(), ProductKey::stock) == keys.end())
            keys.push_back(ProductKey::stock);
        p.layout = ProductLayout::of(keys);
    }
    return true;
}

Product ProductRecordReader::make(const json::object &stock, HeldBlocks *blocks)
{
    std::string encoded;
    FlatProduct::encode(encoded, json::value(stock));
    return makeWithStock(encoded, blocks);
}

// Needs a layout, thus an earlier read() that returned true. Both writers below count on being
// called once for each slot in ascending order, as they step through the record's values
// alongside. With id, stock, name, slot 1 takes the given stock and passes over the record's own,
// and slot 2 takes name; with id, name, slot 2 takes the stock when no value is left.
Product ProductRecordReader::makeWithStock(std::string_view encodedStock, HeldBlocks *blocks)
{
    Parts &p = *m_parts;
    const std::size_t stockSlot = std::size_t(p.layout->slotOf(ProductKey::stock));
    const auto made = [&](const auto &write) {
        if (blocks)
            return Product(std::allocate_shared<FlatProduct>(HeldBlocks::Allocator<FlatProduct>(*blocks), p.layout,
                                                             write, blocks));
        return Product(std::make_shared<FlatProduct>(p.layout, write));
    };
    if (const json::object *map = p.wholeMap) {
        auto entry = map->begin();
        return made([&](std::size_t slot, FlatProduct::Writer &out) {
            if (slot == stockSlot)
                out.encoded(encodedStock);
            else
                out.value(entry->value());
            if (entry != map->end())
                ++entry;
        });
    }
    const RecordEncoder &encoder = p.encoder();
    const std::size_t count = encoder.valueStart.size();
    std::size_t entry = 0;
    return made([&](std::size_t slot, FlatProduct::Writer &out) {
        if (slot == stockSlot) {
            out.encoded(encodedStock);
        } else {
            const std::size_t from = encoder.valueStart[entry];
            const std::size_t to = entry + 1 < count ? encoder.valueStart[entry + 1] : encoder.out.size();
            out.encoded(std::string_view(encoder.out).substr(from, to - from));
        }
        if (entry < count)
            ++entry;
    });
}
