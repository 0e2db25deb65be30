/*
 * Pulls one top-level value out of a JSON record by listening to the parser's events instead of
 * building the map. The parser calls the handler as it walks the text; the handler counts depth,
 * watches for the wanted key and keeps the plain value after it. The reader then accepts the
 * result only if the text was one complete map. Parser and handler serve record after record, so
 * both are reset before each text.
 */
#include "features/products/data/stock_record_reader.h"

#include "core/storage/local_db.h"

#include <boost/json/basic_parser_impl.hpp>

#include <string>
#include <string_view>

namespace {

// Keeps the top-level "quantity" as the parser meets it; of a key met twice the last value
// holds, as in the parsed map. A quantity that is a list or a map is left to a whole parse.
struct StockQuantityHandler
{
    // The parser requires these four limits of its handler. They are the containers' own maxima,
    // so the handler adds no tighter bound.
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    std::size_t depth = 0;
    bool topIsMap = false;
    bool quantityNext = false;
    bool quantityNested = false;
    json::value quantity;
    // Collects the pieces of a key or of the quantity's text, which the parser may hand over in
    // parts. Both share it, so each empties it when done.
    std::string pending;

    void reset()
    {
        depth = 0;
        topIsMap = false;
        quantityNext = false;
        quantityNested = false;
        quantity = nullptr;
        pending.clear();
    }

    // Depth 1 is directly inside the top-level value, so a "quantity" within a nested map is
    // passed over.
    bool taking() const { return depth == 1 && quantityNext; }

    void take(json::value value)
    {
        if (taking()) {
            quantity = std::move(value);
            // A plain value after a nested one wins: {"quantity":[1],"quantity":5} gives 5 without
            // a whole parse.
            quantityNested = false;
        }
        quantityNext = false;
    }

    void open()
    {
        if (depth == 0)
            topIsMap = true;
        else if (taking())
            quantityNested = true;
        quantityNext = false;
        ++depth;
    }

    bool on_document_begin(json::error_code &) { return true; }
    bool on_document_end(json::error_code &) { return true; }

    bool on_object_begin(json::error_code &)
    {
        open();
        return true;
    }

    bool on_object_end(std::size_t, json::error_code &)
    {
        --depth;
        return true;
    }

    bool on_array_begin(json::error_code &)
    {
        // open() takes whatever opens at depth 0 for a map, so the depth is read before it and a
        // top-level list is set right afterwards.
        const bool root = depth == 0;
        open();
        if (root)
            topIsMap = false;
        return true;
    }

    bool on_array_end(std::size_t, json::error_code &)
    {
        --depth;
        return true;
    }

    bool on_key_part(json::string_view s, std::size_t, json::error_code &)
    {
        if (depth == 1)
            pending.append(s.data(), s.size());
        return true;
    }

    bool on_key(json::string_view s, std::size_t, json::error_code &)
    {
        if (depth == 1) {
            pending.append(s.data(), s.size());
            // Decided anew at each top-level key, so only the value right after the wanted key is
            // taken.
            quantityNext = pending == LocalDb::kQuantityKey;
            pending.clear();
        }
        return true;
    }

    bool on_string_part(json::string_view s, std::size_t, json::error_code &)
    {
        if (taking())
            pending.append(s.data(), s.size());
        return true;
    }

    bool on_string(json::string_view s, std::size_t, json::error_code &)
    {
        if (taking()) {
            pending.append(s.data(), s.size());
            take(json::string(pending));
            pending.clear();
        }
        quantityNext = false;
        return true;
    }

    bool on_number_part(json::string_view, json::error_code &) { return true; }

    // Signed, unsigned and floating numbers arrive by separate calls and are stored as they come,
    // which keeps the number's kind.
    bool on_int64(std::int64_t n, json::string_view, json::error_code &)
    {
        take(n);
        return true;
    }

    bool on_uint64(std::uint64_t n, json::string_view, json::error_code &)
    {
        take(n);
        return true;
    }

    bool on_double(double d, json::string_view, json::error_code &)
    {
        take(d);
        return true;
    }

    bool on_bool(bool b, json::error_code &)
    {
        take(b);
        return true;
    }

    bool on_null(json::error_code &)
    {
        take(nullptr);
        return true;
    }

    bool on_comment_part(json::string_view, json::error_code &) { return true; }
    bool on_comment(json::string_view, json::error_code &) { return true; }
};

json::parse_options stockParseOptions()
{
    // As Json::parse reads.
    json::parse_options options;
    // Both settings must stay equal to those of Json::parse, or the two would refuse different
    // texts.
    options.max_depth = 256;
    options.allow_invalid_utf8 = false;
    return options;
}

} // namespace

struct StockRecordReader::Parts
{
    Parts()
        : parser(stockParseOptions())
    {
    }

    json::basic_parser<StockQuantityHandler> parser;
};

StockRecordReader::StockRecordReader()
    : m_parts(std::make_unique<Parts>())
{
}

// Defined here because unique_ptr needs the complete Parts to delete it.
StockRecordReader::~StockRecordReader() = default;

std::optional<json::value> StockRecordReader::quantity(const QByteArray &text)
{
    StockQuantityHandler &handler = m_parts->parser.handler();
    // The parser's reset leaves the handler alone; without this one the last record's depth and
    // quantity would carry over.
    handler.reset();
    m_parts->parser.reset();
    std::error_code error;
    // The false says that no more text follows, so a record cut short is an error. Anything but
    // blanks after the value ends the parse early, and then fewer bytes are used than given.
    const std::size_t used = m_parts->parser.write_some(false, text.constData(), std::size_t(text.size()), error);
    if (error || used < std::size_t(text.size()) || !handler.topIsMap)
        return std::nullopt;
    if (!handler.quantityNested)
        return std::move(handler.quantity);
    // The handler saw a map at the top, so get_object holds here.
    json::value whole = Json::parse(text);
    json::value *quantity = whole.get_object().if_contains(LocalDb::kQuantityKey);
    return quantity ? json::value(std::move(*quantity)) : json::value(nullptr);
}
