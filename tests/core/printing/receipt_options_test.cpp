/*
 * Checks how a store's receipt settings become a ReceiptOptions value, and how the tokens in a
 * receipt's wording are filled in. Settings start as JSON text, are wrapped in a Session and read
 * back through ReceiptOptions::of; the copying methods then derive changed values from the result.
 * Token filling is tested apart from that, on a plain map of values. The tests share no state, so
 * their order doesn't matter.
 */
#include "core/auth/session.h"
#include "core/printing/receipt_options.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

Session storeWith(const char *settings)
{
    return Session(json::object{{"tenant", json::object{{"settings", Json::parseObject(QByteArray(settings))}}}});
}

QString key(const char *name) { return QString::fromLatin1(name); }

// The count matters as much as the flags: all_of is true for an empty list, so without it a list
// that lost blocks would still pass. Adding or removing a block means changing the 12.
bool allOn(const ReceiptOptions &options)
{
    const auto blocks = options.all();
    return blocks.size() == 12 && std::all_of(blocks.begin(), blocks.end(), [](const auto &b) { return b.second; });
}

TEST(ReceiptOptions, NoSettingsIsClassicWithEveryBlock)
{
    const ReceiptOptions options = ReceiptOptions::of(Session());
    EXPECT_EQ(options.receiptTemplate, ReceiptTemplate::classic);
    EXPECT_TRUE(allOn(options));
    // Pins the order of all() at both ends.
    EXPECT_EQ(options.all().front().first, key("logo"));
    EXPECT_EQ(options.all().back().first, key("signature"));
    EXPECT_TRUE(options.qrLink.isEmpty());
    EXPECT_TRUE(options.qrLabel.isEmpty());
    EXPECT_EQ(options.greeting, QString());
    EXPECT_EQ(options.policy, QString());
}

TEST(ReceiptOptions, ReadsTheStoreSettings)
{
    const ReceiptOptions options = ReceiptOptions::of(storeWith(R"({
        "receipt_template":"elegant",
        "receipt_blocks":{"logo":"0","qr":1,"phone":"false","cashier":null,"tax":"no","address":0},
        "show_logo":true,"show_qr":false,
        "receipt_qr_link":"  https://shop.example/r  ","receipt_qr_label":" Scan me ",
        "receipt_header":"  Hello {customer} ","receipt_footer":12,"return_policy":"14 days"})"));
    EXPECT_EQ(options.receiptTemplate, ReceiptTemplate::elegant);
    // The store's own switch wins over the older single one, both ways.
    EXPECT_FALSE(options.on(key("logo")));
    EXPECT_TRUE(options.on(key("qr")));
    // Text "false" and the number 0 switch a block off, just as text "0" does for the logo.
    EXPECT_FALSE(options.on(key("phone")));
    EXPECT_FALSE(options.on(key("address")));
    // Null is no answer, and "no" isn't read as off, so both blocks stay on.
    EXPECT_TRUE(options.on(key("cashier")));
    EXPECT_TRUE(options.on(key("tax")));
    EXPECT_TRUE(options.on(key("not_a_block")));
    EXPECT_EQ(options.qrLink, QStringLiteral("https://shop.example/r"));
    EXPECT_EQ(options.qrLabel, QStringLiteral("Scan me"));
    EXPECT_EQ(options.greeting, QStringLiteral("Hello {customer}"));
    // The footer is stored as the number 12 and still comes out as text.
    EXPECT_EQ(options.thanks, QStringLiteral("12"));
    EXPECT_EQ(options.policy, QStringLiteral("14 days"));
}

TEST(ReceiptOptions, CopiesLeaveTheOriginal)
{
    const ReceiptOptions stored =
        ReceiptOptions::of(storeWith(R"({"show_qr":false,"receipt_blocks":{"address":true}})"));
    // With no "qr" entry among the blocks, the older show_qr decides.
    EXPECT_FALSE(stored.on(key("qr")));

    const ReceiptOptions changed = stored.with(key("address"), false);
    EXPECT_FALSE(changed.on(key("address")));
    EXPECT_TRUE(stored.on(key("address")));

    // Choosing a template switches every block back on, here both address and qr, so blocks must
    // be switched off after withTemplate, not before.
    const ReceiptOptions fresh = changed.withTemplate(ReceiptTemplate::compact);
    EXPECT_EQ(fresh.receiptTemplate, ReceiptTemplate::compact);
    EXPECT_TRUE(allOn(fresh));
    EXPECT_FALSE(changed.on(key("qr")));

    const ReceiptOptions worded = fresh.withTexts(QStringLiteral(" Hi "), QStringLiteral("Bye"), QString())
                                      .withQr(QStringLiteral(" link "), QStringLiteral(" label "));
    EXPECT_EQ(worded.greeting, QStringLiteral("Hi"));
    EXPECT_EQ(worded.policy, QString());
    EXPECT_EQ(worded.qrLink, QStringLiteral("link"));
    EXPECT_EQ(worded.qrLabel, QStringLiteral("label"));
    // A copy that names no wording line keeps it.
    EXPECT_EQ(worded.copy({.qrLabel = QString()}).thanks, QStringLiteral("Bye"));
}

TEST(FillReceiptTokens, FillsAndTidies)
{
    const std::map<QString, QString> values{{key("store"), QStringLiteral("Nile Shop")},
                                            {key("customer"), QString()},
                                            {key("cashier"), QString()},
                                            {key("number"), QStringLiteral("S-1")},
                                            {key("total"), QStringLiteral("{store}")}};
    struct Case
    {
        const char16_t *text;
        const char16_t *expected;
    };
    // A known token with an empty value takes its stray space or separator along: "{cashier} –
    // {store}" leaves "Nile Shop". Unknown names, including a different case, stay as written.
    // Runs of spaces and tabs shrink to one space while the line break survives, and a text left
    // with only punctuation becomes empty.
    const Case cases[] = {
        {u"Thank you {customer}, visit us again", u"Thank you, visit us again"},
        {u"{cashier} – {store}", u"Nile Shop"},
        {u"Welcome {vip} to {store}", u"Welcome {vip} to Nile Shop"},
        {u"{Store} is not {store}", u"{Store} is not Nile Shop"},
        // A value is never read for tokens again.
        {u"Total {total}", u"Total {store}"},
        {u"Invoice {number}\nSee  you\t\tsoon {customer} !", u"Invoice S-1\nSee you soon!"},
        {u"شكراً {customer} ، نورتنا", u"شكراً، نورتنا"},
        {u" {customer}: {cashier} - ", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillReceiptTokens(QString::fromUtf16(c.text), values), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

} // namespace
