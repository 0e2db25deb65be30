/*
 * Checks JSON text going in and out, and the lenient readers that pick fields from a parsed
 * object. Malformed text throws Json::FormatError, while a missing, null or ill-typed field gives
 * a fallback instead. Callers thus deal with errors once, at parsing, and can then read fields
 * without catching.
 */
#include "core/utils/json.h"

#include <gtest/gtest.h>

TEST(Json, ObjectKeepsKeyOrderThroughReadAndWrite)
{
    const QByteArray text = R"({"zeta":1,"alpha":"a","mid":{"y":2,"b":[3,"x"]},"beta":null})";
    EXPECT_EQ(Json::write(Json::parse(text)), text);
}

TEST(Json, NumbersAreWrittenInShortestForm)
{
    // 0.1 + 0.2 needs all 17 digits to read back as the same double, while 3.0 loses its fraction
    // and -0.0 its sign.
    const json::object body{{"price", 12.5}, {"qty", 3}, {"whole", 3.0}, {"tiny", 0.1 + 0.2},
                            {"neg", -0.0}, {"big", 1e21}, {"cents", 125.1}};
    EXPECT_EQ(Json::write(body),
              R"({"price":12.5,"qty":3,"whole":3,"tiny":0.30000000000000004,"neg":0,"big":1e+21,"cents":125.1})");
}

TEST(Json, BadTextFailsCleanly)
{
    // Ten thousand open arrays must end in the exception, not in an exhausted stack.
    const std::string deep(10000, '[');
    const char invalidUtf8[] = {'"', '\xff', '\xfe', '"', 0};
    for (const QByteArray &bad : {QByteArray("{"), QByteArray("<html>500</html>"), QByteArray(deep.c_str()),
                                  QByteArray(invalidUtf8), QByteArray()})
        EXPECT_THROW(Json::parse(bad), Json::FormatError) << bad.left(20).toStdString();
    // Valid JSON, but its root is not an object.
    EXPECT_THROW(Json::parseObject("[1]"), Json::FormatError);
}

TEST(Json, TolerantReaders)
{
    const json::object o = Json::parseObject(
        R"({"n":12.5,"s":" 7 ","bad":"x","i":7.0,"frac":7.5,"b":true,"nul":null,"txt":"hi","neg":"-3"})");
    struct Case { const char *key; double num; std::optional<qint64> integer; };
    // Whole values count as integers however written, so 7.0 gives 7, but 7.5 gives nothing rather
    // than being cut to 7.
    const Case cases[] = {{"n", 12.5, std::nullopt}, {"s", 7, 7},          {"bad", 0, std::nullopt},
                          {"i", 7, 7},               {"frac", 7.5, std::nullopt}, {"b", 0, std::nullopt},
                          {"nul", 0, std::nullopt},  {"missing", 0, std::nullopt}, {"neg", -3, -3}};
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(Json::num(o, c.key), c.num) << c.key;
        EXPECT_EQ(Json::intOpt(o, c.key), c.integer) << c.key;
    }
    EXPECT_EQ(Json::text(o, "n"), QStringLiteral("12.5"));
    EXPECT_EQ(Json::text(o, "i"), QStringLiteral("7"));
    EXPECT_EQ(Json::text(o, "txt"), QStringLiteral("hi"));
    EXPECT_EQ(Json::text(o, "nul"), QString());
    // text() gives an empty string for null; textOpt() tells the two apart.
    EXPECT_FALSE(Json::textOpt(o, "nul").has_value());
}

TEST(Json, FlagRule)
{
    const json::object o = Json::parseObject(
        R"({"f":false,"z":0,"zs":"0","fs":"false","no":"no","t":true,"one":1,"empty":"","nul":null})");
    // The default passed is the opposite of the expected answer, so falling back to it would fail.
    for (const char *off : {"f", "z", "zs", "fs"})
        EXPECT_FALSE(Json::flag(o, off, true)) << off;
    for (const char *on : {"no", "t", "one", "empty"})
        EXPECT_TRUE(Json::flag(o, on, false)) << on;
    EXPECT_TRUE(Json::flag(o, "missing", true));
    EXPECT_TRUE(Json::flag(o, "nul", true));
    EXPECT_FALSE(Json::flag(o, "missing", false));
}

TEST(Json, QtTextRoundTrip)
{
    const QString arabic = QStringLiteral("كوكاكولا ٣٣٠ مل");
    const json::object o{{"name", Json::jval(arabic)}};
    EXPECT_EQ(Json::text(Json::parseObject(Json::write(o)), "name"), arabic);
}
