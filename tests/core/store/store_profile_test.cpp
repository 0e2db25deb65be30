/*
 * Checks how a store's type selects its profile and how a stored design name selects a print
 * template. An absent or unknown value falls back to a fixed default instead of failing. Profiles
 * are reached by key or through a session's tenant data, and the tests share no state.
 */
#include "core/auth/session.h"
#include "core/store/store_profile.h"

#include <gtest/gtest.h>

TEST(StoreProfile, UnknownOrMissingTypeIsRetail)
{
    struct Case { const char *session; const char *key; };
    // Missing, unlisted and non-string types in turn, then two listed ones, which show that the
    // fallback does not swallow valid keys.
    const Case cases[] = {
        {R"({"tenant":{}})", "retail"},
        {R"({"tenant":{"business_type":"bakery"}})", "retail"},
        {R"({"tenant":{"business_type":7}})", "retail"},
        {R"({"tenant":{"business_type":"pharmacy"}})", "pharmacy"},
        {R"({"tenant":{"business_type":"clothing"}})", "clothing"},
    };
    for (const Case &c : cases) {
        const Session s(Json::parseObject(QByteArray(c.session)));
        EXPECT_EQ(StoreProfile::of(&s).key, QString::fromUtf8(c.key)) << c.session;
    }
    // The cast names the session overload beside the one that takes a key; having no session at
    // all reads as retail too.
    EXPECT_EQ(StoreProfile::of(static_cast<const Session *>(nullptr)).key, QStringLiteral("retail"));
}

TEST(StoreProfile, AddAndEditWording)
{
    const StoreProfile &clothing = StoreProfile::of(QStringLiteral("clothing"));
    EXPECT_EQ(clothing.add(false), QStringLiteral("Add style"));
    EXPECT_EQ(clothing.add(true), QStringLiteral("إضافة موديل"));
    EXPECT_EQ(StoreProfile::of(QStringLiteral("pharmacy")).edit(false), QStringLiteral("Edit medicine"));
    EXPECT_EQ(StoreProfile::of(QStringLiteral("restaurant")).edit(true), QStringLiteral("تعديل وجبة"));
}

TEST(StoreProfile, TableOrderFlagsAndTemplates)
{
    QStringList keys;
    for (const StoreProfile &p : StoreProfile::all())
        keys << p.key;
    // Lists compare position by position, so adding, dropping or moving a profile fails here.
    // Retail, the fallback, is second, so the default is not simply the first row.
    EXPECT_EQ(keys, QStringList({"clothing", "retail", "electronics", "grocery", "pharmacy", "cosmetics",
                                 "hardware", "bookstore", "restaurant", "other"}));
    const StoreProfile &grocery = StoreProfile::of(QStringLiteral("grocery"));
    EXPECT_TRUE(grocery.expiry && grocery.weighed);
    EXPECT_FALSE(grocery.services || grocery.serials || grocery.colorsAndSizes);
    EXPECT_EQ(grocery.receiptTemplate, ReceiptTemplate::compact);
    EXPECT_EQ(grocery.labelTemplate, LabelTemplate::price);
    EXPECT_EQ(StoreProfile::of(QStringLiteral("hardware")).icon, QString::fromUtf8(StoreProfile::kServicesIcon));
}

TEST(PrintTemplates, UnknownStoredValuesReadAsTheFirstDesign)
{
    const json::value elegant("elegant"), bogus("fancy"), number(2);
    EXPECT_EQ(ReceiptTemplate::of(&elegant), ReceiptTemplate::elegant);
    EXPECT_EQ(ReceiptTemplate::of(&bogus), ReceiptTemplate::classic);
    // A number is not taken as a position in the list of designs: 2 reads as classic, like an
    // unknown name.
    EXPECT_EQ(ReceiptTemplate::of(&number), ReceiptTemplate::classic);
    EXPECT_EQ(ReceiptTemplate::of(nullptr), ReceiptTemplate::classic);
    EXPECT_EQ(LabelTemplate::of(&bogus), LabelTemplate::standard);
    EXPECT_EQ(LabelTemplate(LabelTemplate::minimal).key(), "minimal");
}
