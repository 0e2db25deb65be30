#include "core/pagination/paged.h"

#include "core/errors/api_exception.h"

#include <gtest/gtest.h>

namespace {

qint64 idOf(const json::object &row)
{
    return Json::integer(row, "id");
}

TEST(PagedFromJson, ReadsRowsAndTheEnvelopeMeta)
{
    const json::object reply = Json::parseObject(
        R"({"ok":true,"data":[{"id":7},{"id":8},"junk"],"meta":{"total":"23","page":2,"per_page":3,"last_page":8}})");
    const Paged<qint64> page = Paged<qint64>::fromJson(reply, idOf);
    // A row that is not a map reaches the converter as an empty map.
    EXPECT_EQ(page.data, (QList<qint64>{7, 8, 0}));
    EXPECT_EQ(page.total, 23);
    EXPECT_EQ(page.page, 2);
    EXPECT_EQ(page.lastPage, 8);
}

TEST(PagedFromJson, WithoutMetaTheRowsAreTheWholeList)
{
    const Paged<qint64> page = Paged<qint64>::fromJson(Json::parseObject(R"({"data":[{"id":1},{"id":2}]})"), idOf);
    EXPECT_EQ(page.data.size(), 2);
    EXPECT_EQ(page.total, 2);
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.lastPage, 1);

    const Paged<qint64> none = Paged<qint64>::fromJson(Json::parseObject(R"({"meta":[]})"), idOf);
    EXPECT_TRUE(none.data.isEmpty());
    EXPECT_EQ(none.total, 0);

    // Null figures are absent ones, not zeros.
    const Paged<qint64> nulls = Paged<qint64>::fromJson(
        Json::parseObject(R"({"data":[{"id":1},{"id":2}],"meta":{"total":null,"page":null,"last_page":null}})"), idOf);
    EXPECT_EQ(nulls.total, 2);
    EXPECT_EQ(nulls.page, 1);
    EXPECT_EQ(nulls.lastPage, 1);
}

// Paging that no list can have is no page: read as it came, a page 0 of 0 pages would send
// every reload back to the service for page 0.
TEST(PagedFromJson, PagingThatNoListCanHaveIsAnUnreadableReply)
{
    const char *garbled[] = {
        R"({"data":[{"id":1}],"meta":{"total":1,"page":0,"last_page":1}})",
        R"({"data":[{"id":1}],"meta":{"total":1,"page":-2,"last_page":1}})",
        R"({"data":[{"id":1}],"meta":{"total":1,"page":"two","last_page":1}})",
        R"({"data":[{"id":1}],"meta":{"total":1,"page":1.5,"last_page":2}})",
        // No pages is what a service says of an empty list, not of one with rows.
        R"({"data":[{"id":1}],"meta":{"total":1,"page":1,"last_page":0}})",
        R"({"data":[],"meta":{"total":3,"page":1,"last_page":0}})",
        R"({"data":[],"meta":{"total":0,"page":1,"last_page":-1}})",
        R"({"data":[],"meta":{"total":0,"page":1,"last_page":0.5}})",
        R"({"data":[],"meta":{"total":0,"page":1,"last_page":"none"}})",
        R"({"data":[],"meta":{"total":0,"page":0,"last_page":0}})",
        R"({"data":[{"id":1}],"meta":{"total":1,"page":1,"last_page":"x"}})",
        R"({"data":[{"id":1}],"meta":{"total":1,"page":1,"last_page":{}}})",
        R"({"data":[{"id":1}],"meta":{"total":-1,"page":1,"last_page":1}})",
        R"({"data":[{"id":1}],"meta":{"total":"many","page":1,"last_page":1}})",
        R"({"data":{"rows":[{"id":1}]},"meta":{"total":1,"page":1,"last_page":1}})",
        R"({"data":"garbage"})",
    };
    for (const char *body : garbled) {
        try {
            Paged<qint64>::fromJson(Json::parseObject(body), idOf);
            ADD_FAILURE() << "taken as a page: " << body;
        } catch (const ApiException &error) {
            EXPECT_TRUE(error.isUnreadableReply()) << body;
            EXPECT_NE(error.statusCode(), 0) << "it reached the server: not an offline failure";
        }
    }

    // An empty list is a list: no rows, total 0, one page.
    const Paged<qint64> none =
        Paged<qint64>::fromJson(Json::parseObject(R"({"data":[],"meta":{"total":0,"page":1,"last_page":1}})"), idOf);
    EXPECT_TRUE(none.data.isEmpty());
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.lastPage, 1);
    // A list that shrank under a later page: the page is past the end, not garbled.
    const Paged<qint64> past =
        Paged<qint64>::fromJson(Json::parseObject(R"({"data":[],"meta":{"total":12,"page":3,"last_page":2}})"), idOf);
    EXPECT_EQ(past.page, 3);
    EXPECT_EQ(past.lastPage, 2);
    // Whole numbers in text or as 2.0 are whole numbers.
    const Paged<qint64> texts = Paged<qint64>::fromJson(
        Json::parseObject(R"({"data":[{"id":1}],"meta":{"total":"30","page":2.0,"last_page":"3"}})"), idOf);
    EXPECT_EQ(texts.page, 2);
    EXPECT_EQ(texts.lastPage, 3);
    EXPECT_EQ(texts.total, 30);
}

// A service counts the pages of an empty list as 0, as the sync pull does: that list is one
// empty page ("Page 1 of 1"), however the figures are written.
TEST(PagedFromJson, AnEmptyListOfNoPagesIsOneEmptyPage)
{
    const char *empty[] = {
        R"({"ok":true,"data":[],"meta":{"total":0,"page":1,"per_page":10,"last_page":0}})",
        R"({"data":[],"meta":{"page":1,"last_page":0}})",
        R"({"data":[],"meta":{"total":"0","page":"1","last_page":"0"}})",
        R"({"data":null,"meta":{"total":0,"page":1,"last_page":0.0}})",
        R"({"meta":{"total":0,"page":1,"last_page":0}})",
    };
    for (const char *body : empty) {
        SCOPED_TRACE(body);
        const Paged<qint64> page = Paged<qint64>::fromJson(Json::parseObject(body), idOf);
        EXPECT_TRUE(page.data.isEmpty());
        EXPECT_EQ(page.total, 0);
        EXPECT_EQ(page.page, 1);
        EXPECT_EQ(page.lastPage, 1);
    }
}

struct LocalCase
{
    int length;
    int page;
    int perPage;
    QList<int> rows;
    int lastPage;
};

class PagedLocal : public ::testing::TestWithParam<LocalCase>
{
};

TEST_P(PagedLocal, CutsThePageFromTheList)
{
    const LocalCase &c = GetParam();
    QList<int> items;
    for (int i = 1; i <= c.length; ++i)
        items.append(i);
    const Paged<int> page = Paged<int>::local(items, c.page, c.perPage);
    EXPECT_EQ(page.data, c.rows);
    EXPECT_EQ(page.total, c.length);
    EXPECT_EQ(page.page, c.page);
    EXPECT_EQ(page.lastPage, c.lastPage);
}

INSTANTIATE_TEST_SUITE_P(Slices, PagedLocal,
                         ::testing::Values(LocalCase{0, 1, 10, {}, 1},
                                           LocalCase{23, 3, 10, {21, 22, 23}, 3},
                                           LocalCase{23, 4, 10, {}, 3},
                                           LocalCase{20, 2, 10, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 2},
                                           LocalCase{5, 1, 2, {1, 2}, 3},
                                           LocalCase{5, 0, 2, {}, 3}));

} // namespace
