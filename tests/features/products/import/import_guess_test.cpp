/*
 * Pins down how a spreadsheet's columns are matched to import fields, from single titles up to
 * whole sheets. The first tests take the steps alone: a title is reduced to a bare word, a title
 * is looked up in a spec, and a text is judged to be a number or not. The later ones run
 * guessHeaderRow and guessMapping over small tables, where titles decide first and the cells below
 * settle what the titles leave open. Rows and columns count from 0 throughout, and the field names
 * used are the keys that fieldLabel turns into captions.
 */
#include "core/l10n/app_localizations.h"
#include "features/products/import/import_spec.h"
#include "support/utf8.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Entries = QList<ImportMapping::Entry>;

// Literals are read as UTF-8, so Arabic titles come through whole. Rows keep the length they are
// written with; nothing pads a short one.
SheetRows rowsOf(std::initializer_list<std::initializer_list<const char *>> rows)
{
    SheetRows out;
    for (const auto &row : rows) {
        QStringList texts;
        for (const char *text : row)
            texts << QString::fromUtf8(text);
        out << texts;
    }
    return out;
}

// A column of `count` texts made by `make`, under a title.
SheetRows column(const char *title, int count, const std::function<QString(int)> &make)
{
    // The title takes row 0, so make(0) lands in row 1 and the result has count + 1 rows.
    SheetRows rows{{QString::fromUtf8(title)}};
    for (int i = 0; i < count; ++i)
        rows << QStringList{make(i)};
    return rows;
}

} // namespace

TEST(ImportGuess, NormalisesHeaderWords)
{
    // Case, blanks, underscores and brackets vanish, so "Sell Price (EGP)" keeps its currency only
    // as the tail of sellpriceegp. A title of blanks gives an empty word.
    const QList<std::pair<const char *, const char *>> cases = {
        {"Selling Price", "sellingprice"},
        {"Cost_Price", "costprice"},
        {"Sell Price (EGP)", "sellpriceegp"},
        {"سعر البيع", "سعرالبيع"},
        {"الأسم", "الاسم"},          // hamza alif to plain alif
        {"إسم", "اسم"},
        {"الْاِسْم", "الاسم"},       // diacritics go
        {"آخر", "آخر"},              // madda alif stays
        {"Qté", "qt"},               // letters outside a-z go
        {"  ", ""},
    };
    for (const auto &[header, word] : cases)
        EXPECT_EQ(ImportGuess::norm(u8(header)), u8(word)) << header;
}

TEST(ImportGuess, HeadersNameFieldsByWholeWordsInAliasOrder)
{
    // The table below stores addresses of specs, so this one needs a local that outlives the loop.
    const ImportSpec contacts = contactSpec(QStringLiteral("customer"));
    // The spec takes part in the answer: "Balance" is a quantity for products and an opening
    // balance for contacts. A title is not cut down to a shorter alias, so the one with "(EGP)"
    // names nothing although "Selling Price" does. No match is nullopt, also for an empty title.
    const QList<std::tuple<const char *, const ImportSpec *, std::optional<QString>>> cases = {
        {"Item", &productSpec(), QStringLiteral("name")},
        {"Selling Price", &productSpec(), QStringLiteral("sell_price")},
        {"Sell Price (EGP)", &productSpec(), std::nullopt},
        {"Barcodes", &productSpec(), std::nullopt},          // no partial match
        {"Balance", &productSpec(), QStringLiteral("quantity")},
        {"Balance", &contacts, QStringLiteral("opening_balance")},
        {"الرصيد", &contacts, QStringLiteral("opening_balance")},
        {"الجوال", &contacts, std::nullopt},                  // the standard-Arabic word is not listed
        {"كود الصنف", &productSpec(), QStringLiteral("sku")},
        {"", &productSpec(), std::nullopt},
    };
    for (const auto &[header, spec, field] : cases)
        EXPECT_EQ(ImportGuess::fieldFor(u8(header), *spec), field) << header;
}

TEST(ImportGuess, NumbersForTheContentRules)
{
    for (const char *yes : {"12", "-3", "+4.5", "12.", ".5", "1e3", "2.5E-2"})
        EXPECT_TRUE(ImportGuess::isNumber(QLatin1String(yes))) << yes;
    // A looser converter might take some of these, such as nan, inf, hex or a grouped 1,250. The
    // Arabic digit three is two bytes in UTF-8, so this list needs u8 where the one above gets by
    // with Latin-1.
    for (const char *no : {"1,250", "", "abc", "12a", "1e", "٣", "nan", "inf", "0x1F", "1 2"})
        EXPECT_FALSE(ImportGuess::isNumber(u8(no))) << no;
}

TEST(ImportGuess, FindsTheTitleRowAndMapsTheColumns)
{
    struct Case
    {
        const char *name;
        SheetRows rows;
        const ImportSpec *spec;
        // Expected title row. It is also the row handed to guessMapping, so a wrong guess of the
        // row does not spoil the check of the mapping.
        int header;
        // The complete expected result in order; a column not listed must stay unmapped.
        Entries mapping;
    };
    const ImportSpec contacts = contactSpec(QStringLiteral("customer"));
    const auto i = [](int n) { return QString::number(n); };
    // Titles such as A, B and X name no field, so there the contents decide. The two category
    // cases differ in one cell: Drinks, Dairy, Drinks, Dairy is 4 values of 2 kinds and counts as
    // repeating, while Frozen in the last place makes 3 kinds and leaves the column unmapped.
    const QList<Case> cases = {
        {"shop name and date above the titles (scores 1, 1, 33)",
         rowsOf({{"Nile Market", "", ""}, {"2024-05-17", "", ""}, {"Item", "Barcode", "Price"}, {"Tea", "6221234567890", "12.5"}}),
         &productSpec(), 2, {{0, "name"}, {1, "barcode"}, {2, "sell_price"}}},
        {"two rows tie: the earlier wins",
         rowsOf({{"Name", "Price"}, {"Name", "Price"}, {"Tea", "5"}}), &productSpec(), 0, {{0, "name"}, {1, "sell_price"}}},
        {"nothing scores: row 0", SheetRows{}, &productSpec(), 0, {}},
        {"a title over two columns maps the left one; the right is left to content",
         rowsOf({{"Name", "Barcode", "Barcode"}, {"Tea", "1", "x"}, {"Milk", "2", "y"}}), &productSpec(), 0,
         {{0, "name"}, {1, "barcode"}}},
        {"unknown titles: short numbers become the price, the text after them the name",
         rowsOf({{"A", "B"}, {"5", "Tea"}, {"7.5", "Milk"}, {"10", "Rice"}}), &productSpec(), 0,
         {{0, "sell_price"}, {1, "name"}}},
        {"unknown titles: 8 to 14 digits make the barcode instead",
         rowsOf({{"A", "B"}, {"12345678", "Tea"}, {"6221234567890", "Milk"}, {"87654321", "Rice"}}), &productSpec(), 0,
         {{0, "barcode"}, {1, "name"}}},
        {"grouping commas are not numbers: the column is taken for the name",
         rowsOf({{"Item", "Sell Price (EGP)"}, {"Tea", "1,250"}, {"Milk", "2,500"}}), &productSpec(), 0,
         {{0, "name"}}},
        {"a category repeats with 4 values of 2 kinds",
         rowsOf({{"Item", "X"}, {"Tea", "Drinks"}, {"Milk", "Dairy"}, {"Cola", "Drinks"}, {"Yoghurt", "Dairy"}}),
         &productSpec(), 0, {{0, "name"}, {1, "category"}}},
        {"4 values of 3 kinds do not repeat",
         rowsOf({{"Item", "X"}, {"Tea", "Drinks"}, {"Milk", "Dairy"}, {"Cola", "Drinks"}, {"Yoghurt", "Frozen"}}),
         &productSpec(), 0, {{0, "name"}}},
        {"a standard-Arabic phone title is matched by content",
         rowsOf({{"الاسم", "الجوال"}, {"أحمد", "01011112222"}, {"منى", "+20 100 1234567"}}), &contacts, 0,
         {{0, "name"}, {1, "phone"}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ImportGuess::guessHeaderRow(c.rows, *c.spec), c.header) << c.name;
        // An empty sheet still answers row 0 above, but it has no such row to take titles from, so
        // no mapping is asked for.
        if (c.rows.isEmpty())
            continue;
        Entries expected;
        for (const auto &[col, field] : c.mapping)
            expected << ImportMapping::Entry{col, field};
        EXPECT_EQ(ImportGuess::guessMapping(c.rows, c.header, *c.spec).entries(), expected) << c.name;
    }

    // Strict ratios: 7 of 10 barcode-shaped is exactly 0.7 and not enough; 8 of 10 is.
    for (const auto &[shaped, field] : QList<std::pair<int, std::optional<QString>>>{
             {7, QStringLiteral("sell_price")}, {8, QStringLiteral("barcode")}}) {
        // The first `shaped` texts are 12345670, 12345671 and so on, eight digits each; the rest
        // are single digits such as 8 and 9. All ten are numbers, so a column that misses the
        // barcode share becomes the price.
        const SheetRows rows = column("X", 10, [&](int n) { return n < shaped ? QStringLiteral("1234567%1").arg(n) : i(n); });
        EXPECT_EQ(ImportGuess::guessMapping(rows, 0, productSpec()).fieldOf(0), field) << shaped;
    }
    // Only the 30 rows after the title count: 30 names, then 40 numbers.
    const SheetRows sampled = column("X", 70, [&](int n) { return n < 30 ? QStringLiteral("Tea %1").arg(n) : i(n); });
    // Over the whole column the numbers outnumber the names 40 to 30, so the name wins only if the
    // later rows are left out.
    EXPECT_EQ(ImportGuess::guessMapping(sampled, 0, productSpec()).fieldOf(0), QStringLiteral("name"));
    // Emails need more than 0.6: 3 of 5 is not enough.
    const SheetRows mails = rowsOf({{"X"}, {"a@b.c"}, {"d@e.f"}, {"g@h.i"}, {"n"}, {"m"}});
    // 3 / 5 is exactly 0.6, so this bound is strict too. Only email is ruled out; what the column
    // gets instead is left open.
    EXPECT_NE(ImportGuess::guessMapping(mails, 0, contacts).fieldOf(0), QStringLiteral("email"));
}

TEST(ImportGuess, TemplateTitlesOfEveryLanguageMapAllTenColumns)
{
    // The products menu's template titles, as it writes them in each language.
    const QList<QStringList> titles = {
        {"Name", "Barcode", "SKU", "Category", "Unit", "Cost price", "Selling price", "Wholesale price", "Reorder level",
         "Quantity"},
        {u8("الاسم"), u8("الباركود"), u8("كود الصنف"), u8("القسم"), u8("الوحدة"), u8("سعر الشراء"), u8("سعر البيع"),
         u8("سعر الجملة"), u8("حد الطلب"), u8("الكمية")},
    };
    for (const QStringList &row : titles) {
        // Every column holds the same "1", so nothing but the titles can tell the ten apart.
        const SheetRows rows{row, QStringList(row.size(), QStringLiteral("1"))};
        ASSERT_EQ(ImportGuess::guessHeaderRow(rows, productSpec()), 0);
        Entries expected;
        // Column c is expected to be field c, so the titles above must stay in the order of the
        // spec's fields. A field added to the spec needs a title in both lists, or the expected
        // entries outnumber the columns.
        for (int c = 0; c < productSpec().fields.size(); ++c)
            expected << ImportMapping::Entry{c, productSpec().fields[c]};
        EXPECT_EQ(ImportGuess::guessMapping(rows, 0, productSpec()).entries(), expected) << row.join(',').toStdString();
    }
}

TEST(ImportGuess, FieldCaptionsFollowTheLanguage)
{
    // The two Arabic locales differ only by country, and the reorder caption differs with them, so
    // the language alone is not enough to pick the texts.
    const AppLocalizations &en = AppLocalizations::forLocale(QLocale(QLocale::English));
    const AppLocalizations &ar = AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    const AppLocalizations &sa = AppLocalizations::forLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    EXPECT_EQ(fieldLabel(en, QStringLiteral("sell_price")), QStringLiteral("Selling price"));
    EXPECT_EQ(fieldLabel(ar, QStringLiteral("reorder_level")), u8("نبّهني لما يوصل لـ"));
    EXPECT_EQ(fieldLabel(sa, QStringLiteral("reorder_level")), u8("نبّهني عند الوصول إلى"));
    EXPECT_EQ(fieldLabel(en, QStringLiteral("quantity")), QStringLiteral("Quantity"));
    // A key without a caption of its own gets the one for quantity, so a misspelt key shows a
    // wrong caption and not an empty one.
    EXPECT_EQ(fieldLabel(en, QStringLiteral("anything")), QStringLiteral("Quantity"));
}
