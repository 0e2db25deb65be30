/*
 * Checks what the two exception classes report about themselves. ApiException carries a message, a
 * status and a map of errors, from which it derives a code and a first error; AppException carries
 * a kind and an optional detail, which it joins into one text.
 */
#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"

#include <gtest/gtest.h>

TEST(ApiException, CodeAndFirstErrorReadTheErrorsMap)
{
    struct Case
    {
        const char *errors;
        std::optional<QString> code;
        std::optional<QString> firstError;
    };
    // An absent answer is nullopt, not an empty string, so [""] gives no first error. Numbers are
    // turned into text, as 42 and 5 show, but a null code counts as none.
    const Case cases[] = {
        {R"({"code":"cash_short","amount":["Too little","Second"]})", "cash_short", "Too little"},
        {R"({"phone":["taken"],"code":"duplicate_phone"})", "duplicate_phone", "taken"},
        // Only the first field entry counts, even when it has nothing to say.
        {R"({"name":[],"phone":["taken"]})", std::nullopt, std::nullopt},
        {R"({"name":[""],"phone":["taken"]})", std::nullopt, std::nullopt},
        {R"({"name":"Required"})", std::nullopt, "Required"},
        {R"({"qty":[5]})", std::nullopt, "5"},
        {R"({"code":42})", "42", std::nullopt},
        {R"({"code":null})", std::nullopt, std::nullopt},
        {R"({})", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const ApiException error(QStringLiteral("Invalid"), 422, Json::parseObject(c.errors));
        EXPECT_EQ(error.code(), c.code) << c.errors;
        EXPECT_EQ(error.firstError(), c.firstError) << c.errors;
    }
}

TEST(ApiException, OfflineIsOneSharedFailure)
{
    const ApiException &offline = ApiException::offline();
    // Compares addresses, so an equal copy would not pass.
    EXPECT_EQ(&offline, &ApiException::offline());
    EXPECT_EQ(offline.message(), QStringLiteral("offline"));
    EXPECT_EQ(offline.statusCode(), 0);
    EXPECT_TRUE(offline.errors().empty());
    EXPECT_STREQ(offline.what(), "offline");
}

TEST(AppException, TextNamesTheKindAndTheDetail)
{
    EXPECT_EQ(AppException(AppError::printerNotFound, QStringLiteral("Kitchen")).toString(),
              QStringLiteral("AppException(printerNotFound: Kitchen)"));
    EXPECT_EQ(AppException(AppError::unsyncedSales, QStringLiteral("3")).toString(),
              QStringLiteral("AppException(unsyncedSales: 3)"));
    // Without a detail the colon goes too. The temporary lives until the end of the statement, so
    // the pointer from what() is still valid during the comparison.
    EXPECT_STREQ(AppException(AppError::drawerNotSet).what(), "AppException(drawerNotSet)");
}
