/*
 * Checks the plain functions behind the receipt design screen, without any widgets: turning
 * receipt options into the settings map that is saved, inserting a placeholder at a caret, and
 * choosing which text field receives it.
 */
#include "core/printing/receipt_options.h"
#include "features/settings/data/receipt_settings.h"

#include <gtest/gtest.h>

namespace {

// An absent key and a value that isn't a string both give "<missing>", which keeps them apart from
// text that is present but empty.
QString receiptText(const json::object &map, const char *key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_string() ? Json::qstr(value->as_string()) : QStringLiteral("<missing>");
}

} // namespace

TEST(ReceiptSettings, WritesEveryBlockWithTheSingleSwitchesMatchingThem)
{
    ReceiptOptions options;
    options.receiptTemplate = ReceiptTemplate::compact;
    // The older single switches turn both blocks off. The explicit with() for "qr" must win over
    // its old value, while "logo", which has no explicit choice, keeps the old one.
    options.legacy = {{QStringLiteral("logo"), false}, {QStringLiteral("qr"), false}};
    options = options.with(QStringLiteral("qr"), true).with(QStringLiteral("customer"), false);
    options.qrLink = QStringLiteral("https://example.com/shop");
    options.greeting = QStringLiteral("Welcome to {store}");
    options.thanks = QString();

    const json::object out = receiptSettings(options);
    EXPECT_EQ(receiptText(out, "receipt_template"), QStringLiteral("compact"));
    const json::object &blocks = out.at("receipt_blocks").as_object();
    // The loop below indexes ReceiptOptions::blocks() by position, so a wrong count has to stop
    // the test before it.
    ASSERT_EQ(blocks.size(), 12u);
    std::size_t index = 0;
    for (const auto &entry : blocks) {
        // In the receipt's own order.
        EXPECT_EQ(std::string_view(entry.key()), std::string_view(ReceiptOptions::blocks()[index++].key));
        EXPECT_TRUE(entry.value().is_bool());
    }
    EXPECT_FALSE(blocks.at("logo").as_bool());
    EXPECT_TRUE(blocks.at("qr").as_bool());
    EXPECT_FALSE(blocks.at("customer").as_bool());
    // Neither an old switch nor with() mentions "address", so it shows the default: on.
    EXPECT_TRUE(blocks.at("address").as_bool());
    EXPECT_EQ(out.at("show_logo").as_bool(), blocks.at("logo").as_bool());
    EXPECT_EQ(out.at("show_qr").as_bool(), blocks.at("qr").as_bool());
    EXPECT_EQ(receiptText(out, "receipt_qr_link"), QStringLiteral("https://example.com/shop"));
    EXPECT_EQ(receiptText(out, "receipt_qr_label"), QString());
    EXPECT_EQ(receiptText(out, "receipt_header"), QStringLiteral("Welcome to {store}"));
    // A cleared line is stored as empty text so the server forgets the old one.
    EXPECT_EQ(receiptText(out, "receipt_footer"), QString());
    // The return policy is never assigned in this test and its key is left out, whereas the
    // unassigned QR label above is still written as empty text.
    EXPECT_FALSE(out.contains("return_policy"));
}

TEST(ReceiptSettings, PlaceholdersGoWhereTheCaretIs)
{
    using ReceiptWording::FieldState;
    struct Case
    {
        const char *what;
        FieldState field;
        const char *key;
        // Kept as UTF-16 because caret positions count QString's UTF-16 units, which matters for
        // the Arabic case.
        const char16_t *text;
        int caret;
    };
    // A field is its text, then the caret, then the selection length. Leaving the caret out means
    // there is none, which differs from 0. The expected caret is the insertion point plus the
    // placeholder's length: in the selection case, 10 plus the 10 characters of "{customer}" gives
    // 20, with the 4 selected characters gone. A caret of 9 in "ab" is pulled back to 2, and
    // "{date}" brings it to 8. No space is added around the placeholder.
    const Case cases[] = {
        {"no caret: at the end", {QStringLiteral("Welcome to")}, "store", u"Welcome to{store}", 17},
        {"empty field", {QString()}, "store", u"{store}", 7},
        {"caret in the middle", {QStringLiteral("Thanks, come"), 7}, "customer", u"Thanks,{customer} come", 17},
        {"a selection is replaced", {QStringLiteral("Thank you NAME, come again"), 10, 4}, "customer",
         u"Thank you {customer}, come again", 20},
        {"caret at the start", {QStringLiteral("is open"), 0}, "store", u"{store}is open", 7},
        {"Arabic text", {QStringLiteral(u"أهلاً بيكم في "), 14}, "store", u"أهلاً بيكم في {store}", 21},
        {"a caret past the end stays at the end", {QStringLiteral("ab"), 9}, "date", u"ab{date}", 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ReceiptWording::Inserted result = ReceiptWording::insert(c.field, QString::fromLatin1(c.key));
        EXPECT_EQ(result.text, QString::fromUtf16(c.text));
        EXPECT_EQ(result.caret, c.caret);
    }
}

TEST(ReceiptSettings, TheActiveFieldIsTheFirstFocusedElseTheWelcomeLine)
{
    // Index 0 is the welcome line, so it serves as the fallback too; the fields must be passed
    // with it first.
    EXPECT_EQ(ReceiptWording::activeField({false, false, false}), 0);
    EXPECT_EQ(ReceiptWording::activeField({false, true, false}), 1);
    EXPECT_EQ(ReceiptWording::activeField({false, false, true}), 2);
    // With two flags set, the lowest index wins.
    EXPECT_EQ(ReceiptWording::activeField({false, true, true}), 1);
}
