/*
 * Decides which column of an imported sheet feeds which record field. A spec lists the fields of
 * one kind of import together with the title words that stand for each. The guessing code first
 * scores the top rows to find the titles, then matches titles against those words, and finally
 * judges the columns still unnamed by a sample of the values below. Titles and words meet in one
 * normalised spelling, so the two have to be kept in step. The result is a mapping of column and
 * field pairs, which can then be changed pair by pair.
 */
#include "features/products/import/import_spec.h"

#include "core/l10n/app_localizations.h"
#include "features/products/import/texts.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// The words are compared with titles that have been through ImportGuess::norm, so each must
// already be in that form: lower case, no spaces or marks, bare alef. "sell price" in a list would
// never match, because the title arrives as "sellprice".
QStringList importWords(std::initializer_list<const char *> words)
{
    QStringList out;
    out.reserve(qsizetype(words.size()));
    for (const char *word : words)
        out << QString::fromUtf8(word);
    return out;
}

ImportSpec makeProductSpec()
{
    ImportSpec spec;
    spec.type = QStringLiteral("products");
    spec.fields = {QStringLiteral("name"),       QStringLiteral("barcode"),         QStringLiteral("sku"),
                   QStringLiteral("category"),   QStringLiteral("unit"),            QStringLiteral("cost_price"),
                   QStringLiteral("sell_price"), QStringLiteral("wholesale_price"), QStringLiteral("reorder_level"),
                   QStringLiteral("quantity")};
    spec.required = {QStringLiteral("name"), QStringLiteral("sell_price")};
    // A title has to equal a word as a whole, so a short word does not swallow a longer title:
    // "كود" gives barcode while "كود الصنف" gives sku. A word put under two fields would go to
    // whichever is walked first.
    spec.aliases = {
        {QStringLiteral("name"),
         importWords({"name", "product", "item", "description", "الاسم", "اسم", "الصنف", "صنف", "المنتج", "منتج",
                      "البيان", "الوصف"})},
        {QStringLiteral("barcode"), importWords({"barcode", "ean", "upc", "code", "باركود", "الباركود", "كود"})},
        {QStringLiteral("sku"), importWords({"sku", "ref", "reference", "كودالصنف", "رقمالصنف", "مرجع"})},
        {QStringLiteral("category"),
         importWords({"category", "group", "department", "قسم", "القسم", "تصنيف", "التصنيف", "فئة", "المجموعة"})},
        {QStringLiteral("unit"), importWords({"unit", "uom", "وحدة", "الوحدة"})},
        {QStringLiteral("cost_price"),
         importWords({"cost", "costprice", "purchase", "buyprice", "تكلفة", "التكلفة", "سعرالشراء", "سعرالتكلفة",
                      "شراء"})},
        {QStringLiteral("sell_price"),
         importWords({"price", "sell", "sellprice", "sellingprice", "retail", "سعر", "السعر", "سعربيع", "سعرالبيع",
                      "بيع", "سعرالقطاعي"})},
        {QStringLiteral("wholesale_price"), importWords({"wholesale", "wholesaleprice", "سعرالجملة", "جملة"})},
        {QStringLiteral("reorder_level"),
         importWords({"reorder", "reorderlevel", "min", "minstock", "حدالطلب", "الحدالادنى", "حد"})},
        {QStringLiteral("quantity"),
         importWords({"qty", "quantity", "stock", "balance", "onhand", "كمية", "الكمية", "رصيد", "الرصيد", "مخزون",
                      "المخزون"})},
    };
    return spec;
}

// Finds the pattern anywhere in the text, so a pattern meant for the whole value needs its own ^
// and $.
bool importMatches(const QString &text, const QRegularExpression &pattern)
{
    return pattern.match(text).hasMatch();
}

// Of the sample's non-empty texts in `column`, the share that pass `test`; 0 with none.
template<typename Test>
double sampleRatio(const SheetRows &rows, int from, int to, int column, Test test)
{
    int seen = 0;
    int passed = 0;
    for (int r = from; r < to; ++r) {
        const QStringList &row = rows[r];
        if (column >= row.size() || row[column].isEmpty())
            continue;
        ++seen;
        if (test(row[column]))
            ++passed;
    }
    return seen == 0 ? 0.0 : double(passed) / double(seen);
}

// More than three values of which at most half are distinct.
bool sampleRepeats(const SheetRows &rows, int from, int to, int column)
{
    QSet<QString> distinct;
    int seen = 0;
    for (int r = from; r < to; ++r) {
        const QStringList &row = rows[r];
        if (column >= row.size() || row[column].isEmpty())
            continue;
        ++seen;
        distinct.insert(row[column]);
    }
    return seen > 3 && distinct.size() * 2 <= seen;
}

} // namespace

// Built on the first call and shared afterwards, so the reference stays good while the program
// runs.
const ImportSpec &productSpec()
{
    static const ImportSpec spec = makeProductSpec();
    return spec;
}

// Built anew on each call. `type` is stored as given and does not alter the fields or words.
ImportSpec contactSpec(const QString &type)
{
    ImportSpec spec;
    spec.type = type;
    spec.fields = {QStringLiteral("name"),       QStringLiteral("phone"),           QStringLiteral("email"),
                   QStringLiteral("address"),    QStringLiteral("tax_number"),      QStringLiteral("opening_balance"),
                   QStringLiteral("notes")};
    spec.required = {QStringLiteral("name")};
    // The same title can mean something else here than for products: "balance" is the opening
    // balance of a contact but the quantity of a product.
    spec.aliases = {
        {QStringLiteral("name"),
         importWords({"name", "customer", "supplier", "client", "الاسم", "اسم", "العميل", "عميل", "المورد", "مورد",
                      "الشركة"})},
        {QStringLiteral("phone"),
         importWords({"phone", "mobile", "tel", "telephone", "تليفون", "الهاتف", "هاتف", "موبايل", "الموبايل", "محمول",
                      "رقم", "الرقم"})},
        {QStringLiteral("email"), importWords({"email", "mail", "ايميل", "الايميل", "البريدالالكتروني", "بريد"})},
        {QStringLiteral("address"), importWords({"address", "location", "عنوان", "العنوان"})},
        {QStringLiteral("tax_number"),
         importWords({"tax", "taxnumber", "vat", "الرقمالضريبي", "رقمضريبي", "بطاقةضريبية"})},
        {QStringLiteral("opening_balance"),
         importWords({"balance", "openingbalance", "رصيد", "الرصيد", "رصيدسابق", "مديونية", "المديونية", "الحساب"})},
        {QStringLiteral("notes"), importWords({"notes", "note", "comment", "ملاحظات", "ملاحظة"})},
    };
    return spec;
}

std::optional<QString> ImportMapping::fieldOf(int column) const
{
    for (const Entry &entry : m_entries)
        if (entry.first == column)
            return entry.second;
    return std::nullopt;
}

bool ImportMapping::hasField(const QString &field) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.second == field; });
}

// Keeps one entry per column, but does not look whether another column already has the field.
// Callers either check that first or go through give().
void ImportMapping::set(int column, const QString &field)
{
    for (Entry &entry : m_entries) {
        if (entry.first == column) {
            entry.second = field;
            return;
        }
    }
    m_entries.append({column, field});
}

void ImportMapping::removeColumn(int column)
{
    m_entries.removeIf([column](const Entry &e) { return e.first == column; });
}

void ImportMapping::removeField(const QString &field)
{
    m_entries.removeIf([&field](const Entry &e) { return e.second == field; });
}

// Moves a field to a column, so that it ends on that column alone. With name on column 0 and
// barcode on column 2, giving name to column 2 drops the entry of column 0 and overwrites barcode,
// which is then left without a column.
void ImportMapping::give(int column, const QString &field)
{
    m_entries.removeIf([&](const Entry &e) { return e.second == field && e.first != column; });
    set(column, field);
}

namespace ImportGuess {

QString norm(const QString &header)
{
    const QString lower = header.toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        // Spaces, underscores and punctuation fall out here, so "Sell Price" and "sell_price" both
        // become "sellprice".
        const bool latin = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        const bool arabic = u >= 0x0600 && u <= 0x06FF;
        if (!latin && !arabic)
            continue;
        // Arabic vowel marks are dropped, so a title written with them equals the plain word.
        if (u >= 0x064B && u <= 0x065F)
            continue;
        // Alef with a hamza above or below becomes a bare alef, the spelling the word lists use.
        out.append(u == 0x0623 || u == 0x0625 ? QChar(0x0627) : c);
    }
    return out;
}

std::optional<QString> fieldFor(const QString &header, const ImportSpec &spec)
{
    const QString word = norm(header);
    if (word.isEmpty())
        return std::nullopt;
    for (const auto &[field, words] : spec.aliases)
        if (words.contains(word))
            return field;
    return std::nullopt;
}

// Takes "12.50", ".5", "5." and "1e3". Without Qt's Unicode option \d means 0 to 9 only, so
// Arabic-Indic digits fail, as does "1,250" for its comma; guessMapping counts such values as
// text.
bool isNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return importMatches(text, number);
}

int guessHeaderRow(const SheetRows &rows, const ImportSpec &spec)
{
    int best = 0;
    int bestScore = -1;
    const int last = std::min<int>(int(rows.size()), kHeaderRowsLooked);
    for (int r = 0; r < last; ++r) {
        int filled = 0;
        int named = 0;
        for (const QString &text : rows[r]) {
            if (text.isEmpty())
                continue;
            ++filled;
            if (fieldFor(text, spec))
                ++named;
        }
        // A recognised title weighs ten times a filled cell, so three known titles (33) beat a
        // data row of twelve unknown values (12).
        const int score = 10 * named + filled;
        // A tie keeps the earlier row. Starting from -1 lets a blank first row score, and with no
        // rows at all the answer is still 0.
        if (score > bestScore) {
            bestScore = score;
            best = r;
        }
    }
    return best;
}

ImportMapping guessMapping(const SheetRows &rows, int headerRow, const ImportSpec &spec)
{
    ImportMapping mapping;
    // Also covers an empty sheet, for which guessHeaderRow answers 0.
    if (headerRow < 0 || headerRow >= rows.size())
        return mapping;
    const QStringList &titles = rows[headerRow];
    for (int c = 0; c < titles.size(); ++c) {
        const std::optional<QString> field = fieldFor(titles[c], spec);
        // When two titles mean the same field, the leftmost column keeps it.
        if (field && !mapping.hasField(*field))
            mapping.set(c, *field);
    }

    const int from = headerRow + 1;
    const int to = std::min<int>(int(rows.size()), from + kSampleRows);
    // Looks at the mapping as it stands at the call, so a field given to an earlier column is no
    // longer offered to later ones.
    const auto free = [&](const char *field) { return !mapping.hasField(QLatin1String(field)); };
    const auto ratio = [&](int column, auto test) { return sampleRatio(rows, from, to, column, test); };
    const auto notNumber = [](const QString &t) { return !isNumber(t); };
    const auto number = [](const QString &t) { return isNumber(t); };
    static const QRegularExpression barcodeShape(QStringLiteral("^\\d{8,14}$"));
    static const QRegularExpression phoneShape(QStringLiteral("^[+\\d][\\d\\s-]{8,14}$"));

    // Columns beyond the last title are not guessed, even if rows below reach further. The shares
    // must exceed their limits: at 0.7, seven of ten values fail and eight pass.
    for (int c = 0; c < titles.size(); ++c) {
        if (mapping.fieldOf(c))
            continue;
        std::optional<QString> field;
        if (spec.isProducts()) {
            // The order matters. Barcodes are numbers too, so they are tried before the price. The
            // first unclaimed text column becomes the name, and a later one becomes the category
            // only if its values repeat.
            if (free("barcode") && ratio(c, [](const QString &t) { return importMatches(t, barcodeShape); }) > 0.7)
                field = QStringLiteral("barcode");
            else if (free("name") && ratio(c, notNumber) > 0.7)
                field = QStringLiteral("name");
            else if (free("category") && !free("name") && ratio(c, notNumber) > 0.7 && sampleRepeats(rows, from, to, c))
                field = QStringLiteral("category");
            else if (free("sell_price") && ratio(c, number) > 0.7)
                field = QStringLiteral("sell_price");
        } else {
            // Emails, and phones written with spaces or hyphens, also count as text, so both are
            // tried before the name. A phone has 9 to 15 characters: "010-555-0199" fits,
            // "555-0199" is one short.
            if (free("email") && ratio(c, [](const QString &t) { return t.contains(QLatin1Char('@')); }) > 0.6)
                field = QStringLiteral("email");
            else if (free("phone") && ratio(c, [](const QString &t) { return importMatches(t, phoneShape); }) > 0.7)
                field = QStringLiteral("phone");
            else if (free("name") && ratio(c, notNumber) > 0.7)
                field = QStringLiteral("name");
        }
        if (field)
            mapping.set(c, *field);
    }
    return mapping;
}

} // namespace ImportGuess

QString fieldLabel(const AppLocalizations &l10n, const QString &field)
{
    const ProductsImportTexts words(l10n);
    if (field == QLatin1String("name"))
        return words.fieldName();
    if (field == QLatin1String("barcode"))
        return words.fieldBarcode();
    if (field == QLatin1String("sku"))
        return words.fieldSku();
    if (field == QLatin1String("category"))
        return words.fieldCategory();
    if (field == QLatin1String("unit"))
        return words.fieldUnit();
    if (field == QLatin1String("cost_price"))
        return words.fieldCostPrice();
    if (field == QLatin1String("sell_price"))
        return words.fieldSellPrice();
    if (field == QLatin1String("wholesale_price"))
        return words.fieldWholesalePrice();
    if (field == QLatin1String("reorder_level"))
        return words.fieldReorderLevel();
    if (field == QLatin1String("phone"))
        return words.fieldPhone();
    if (field == QLatin1String("email"))
        return words.fieldEmail();
    if (field == QLatin1String("address"))
        return words.fieldAddress();
    if (field == QLatin1String("tax_number"))
        return words.fieldTaxNumber();
    if (field == QLatin1String("opening_balance"))
        return words.fieldOpeningBalance();
    if (field == QLatin1String("notes"))
        return words.fieldNotes();
    // Quantity has no test of its own and is the answer for whatever is not matched above, so a
    // field added to a spec needs a branch here or it is shown as quantity.
    return words.fieldQuantity();
}
