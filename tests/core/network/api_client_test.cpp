#include "core/errors/api_exception.h"
#include "core/network/api_client.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using FakeApi::Fault;
using FakeApi::Request;
using FakeApi::Response;
using FakeApi::State;
using TestSupport::await;
using namespace std::chrono_literals;

namespace {

// Runs the call and hands back its ApiException; fails the test when it succeeds or throws
// anything else.
template<typename Call>
ApiException failureOf(Call &&call)
{
    try {
        await(call());
    } catch (const ApiException &error) {
        return error;
    }
    ADD_FAILURE() << "the call did not fail with ApiException";
    return ApiException(QString(), -1);
}

qsizetype headerIndex(const Request &request, QByteArrayView name)
{
    const QList<QByteArray> names = request.headerNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (QByteArrayView(names[i]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

class ApiClientTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        // Any path answers a plain success unless a test orders otherwise.
        for (const char *method : {"GET", "POST", "PUT", "DELETE"})
            for (const char *path : {"/things", "/things/:id", "/auth/logout"})
                server->route(
                    QString::fromLatin1(method), QString::fromLatin1(path),
                    [](const Request &, State &) { return Response::ok(json::object{{"done", true}}); },
                    FakeApi::Access::Public);
    }
};

} // namespace

// ---- what goes out ---------------------------------------------------------------------

TEST_F(ApiClientTest, GuestGetCarriesOnlyAcceptAndLanguage)
{
    await(client->get(QStringLiteral("/things")));
    const Request &sent = server->lastRequest();
    EXPECT_EQ(sent.target, QStringLiteral("/backend/api/things"));
    EXPECT_EQ(sent.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(sent.header("Accept-Language"), QByteArray("ar"));
    EXPECT_FALSE(sent.header("Authorization"));
    EXPECT_FALSE(sent.header("X-Branch-Id"));
    EXPECT_FALSE(sent.header("Content-Type"));
}

TEST_F(ApiClientTest, SignedInHeadersGoInOrder)
{
    client->setToken(QStringLiteral("tok-1"));
    client->setBranchId(4);
    client->setAcceptLanguage(QStringLiteral("ar_SA"));
    await(client->post(QStringLiteral("/things"), json::object{{"a", 1}}));

    const Request &sent = server->lastRequest();
    EXPECT_EQ(sent.header("Accept-Language"), QByteArray("ar-SA"));
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(sent.header("X-Branch-Id"), QByteArray("4"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    const qsizetype order[] = {headerIndex(sent, "Accept"), headerIndex(sent, "Accept-Language"),
                               headerIndex(sent, "Authorization"), headerIndex(sent, "X-Branch-Id"),
                               headerIndex(sent, "Content-Type")};
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(order[i - 1], order[i]) << "header " << i << " out of order in "
                                          << sent.headerNames().join(", ").toStdString();
}

TEST_F(ApiClientTest, ARequestKeepsTheSettingsItStartedWith)
{
    client->setToken(QStringLiteral("first"));
    auto pending = client->get(QStringLiteral("/things"));
    client->setToken(QStringLiteral("second"));
    client->setBranchId(9);
    await(std::move(pending));
    EXPECT_EQ(server->lastRequest().header("Authorization"), QByteArray("Bearer first"));
    EXPECT_FALSE(server->lastRequest().header("X-Branch-Id"));
}

TEST_F(ApiClientTest, QueryDropsEmptyEntriesAndWritesBooleansAsDigits)
{
    await(client->get(QStringLiteral("/things"), json::object{{"page", 2},
                                                              {"search", ""},
                                                              {"active", false},
                                                              {"from", nullptr},
                                                              {"featured", true},
                                                              {"price", 12.5}}));
    const QList<std::pair<QString, QString>> expected{
        {"page", "2"}, {"active", "0"}, {"featured", "1"}, {"price", "12.5"}};
    EXPECT_EQ(server->lastRequest().query, expected);
}

TEST_F(ApiClientTest, QueryTextArrivesIntact)
{
    const QString search = QStringLiteral("C++ & co = 50% شاي/#?");
    await(client->get(QStringLiteral("/things"), json::object{{"search", Json::jval(search)}}));
    EXPECT_EQ(server->lastRequest().queryValue(QStringLiteral("search")), search);
}

TEST_F(ApiClientTest, QueryInThePathSurvivesOnlyWhenNoEntryRemains)
{
    await(client->get(QStringLiteral("/things?sort=name"), json::object{{"search", ""}}));
    EXPECT_EQ(server->lastRequest().rawQuery, QByteArray("sort=name"));

    await(client->get(QStringLiteral("/things?sort=name"), json::object{{"page", 1}}));
    EXPECT_EQ(server->lastRequest().rawQuery, QByteArray("page=1"));
}

TEST_F(ApiClientTest, BodilessPostSendsAnEmptyObject)
{
    await(client->post(QStringLiteral("/auth/logout")));
    EXPECT_EQ(server->lastRequest().method, QStringLiteral("POST"));
    EXPECT_EQ(server->lastRequest().body, QByteArray("{}"));
}

TEST_F(ApiClientTest, JsonBodiesKeepKeyOrderAndShortNumbers)
{
    const json::object body{{"zeta", 1}, {"alpha", 12.5}, {"lines", json::array{json::object{{"qty", 0.1 + 0.2}}}}};
    await(client->post(QStringLiteral("/things"), body));
    EXPECT_EQ(server->lastRequest().body, QByteArray(R"({"zeta":1,"alpha":12.5,"lines":[{"qty":0.30000000000000004}]})"));

    await(client->put(QStringLiteral("/things/9"), json::object{{"name", "شاي"}}));
    EXPECT_EQ(server->lastRequest().method, QStringLiteral("PUT"));
    EXPECT_EQ(server->lastRequest().path, QStringLiteral("/things/9"));
    EXPECT_EQ(server->lastRequest().jsonObject(), (json::object{{"name", "شاي"}}));

    await(client->del(QStringLiteral("/things/9")));
    EXPECT_EQ(server->lastRequest().method, QStringLiteral("DELETE"));
    EXPECT_TRUE(server->lastRequest().body.isEmpty());
}

TEST_F(ApiClientTest, BodyThatCannotBeWrittenFailsWithItsOwnError)
{
    json::value deep = json::array();
    for (int i = 0; i < 1000; ++i)
        deep = json::array{std::move(deep)};
    EXPECT_THROW(await(client->post(QStringLiteral("/things"), deep)), Json::FormatError);
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(ApiClientTest, MultipartFlattensNestedFields)
{
    const json::object fields{
        {"name", "Shirt"},
        {"attrs", json::object{{"colour", json::array{"Red", "Blue"}}, {"size", "L"}}},
        {"active", true},
        {"track", false},
        {"price", 12.5},
        {"note", nullptr},
        {"rows", json::array{json::object{{"k", "v"}}}},
        {"say \"hi\"\r\n", "x"},
    };
    await(client->multipart(QStringLiteral("/things"), fields,
                            {.fileField = QStringLiteral("image"), .fileBytes = QByteArray("\x89PNG\r\n\0raw", 10)}));

    const Request &sent = server->lastRequest();
    EXPECT_TRUE(sent.header("Content-Type").value_or("").startsWith("multipart/form-data"));
    QList<std::pair<QString, QString>> texts;
    for (const FakeApi::FormPart &part : sent.parts)
        if (!part.fileName)
            texts.append({part.name, QString::fromUtf8(part.data)});
    const QList<std::pair<QString, QString>> expected{
        {"name", "Shirt"}, {"attrs[colour][0]", "Red"}, {"attrs[colour][1]", "Blue"}, {"attrs[size]", "L"},
        {"active", "1"},   {"track", "0"},              {"price", "12.5"},            {"rows[0][k]", "v"},
        {"say %22hi%22%0D%0A", "x"},
    };
    EXPECT_EQ(texts, expected);

    const FakeApi::FormPart *file = sent.part(QStringLiteral("image"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileName, QStringLiteral("file.jpg"));
    EXPECT_EQ(file->contentType, QByteArray("application/octet-stream"));
    EXPECT_EQ(file->data, QByteArray("\x89PNG\r\n\0raw", 10));
}

TEST_F(ApiClientTest, MultipartFilePartNeedsBothFieldAndBytes)
{
    await(client->multipart(QStringLiteral("/things"), json::object{{"name", "a"}},
                            {.fileField = QStringLiteral("image"), .fileName = QStringLiteral("p.png")}));
    EXPECT_EQ(server->lastRequest().parts.size(), 1);

    await(client->multipart(QStringLiteral("/things"), json::object{},
                            {.fileField = QStringLiteral("logo"), .fileBytes = QByteArray("x"),
                             .fileName = QStringLiteral("p.png")}));
    ASSERT_EQ(server->lastRequest().parts.size(), 1);
    EXPECT_EQ(server->lastRequest().parts[0].fileName, QStringLiteral("p.png"));
}

// ---- what comes back -------------------------------------------------------------------

TEST_F(ApiClientTest, SuccessReturnsTheWholeEnvelope)
{
    const json::object envelope = await(client->get(QStringLiteral("/health")));
    EXPECT_EQ(Json::write(envelope), QByteArray(R"({"ok":true,"data":{"status":"ok"}})"));

    server->inject("GET", "/things", Fault::answer(200, R"({"data":[1],"meta":{"total":1}})"));
    const json::object withoutOk = await(client->get(QStringLiteral("/things")));
    EXPECT_EQ(Json::write(withoutOk), QByteArray(R"({"data":[1],"meta":{"total":1}})"));
}

struct ReplyCase
{
    const char *name;
    int status;
    QByteArray body;
    QByteArray contentType;
    QString message;
    QByteArray errors;
    // A huge body is made in the test, not in the table: the table is built in every test
    // process at start-up, whichever test it runs.
    qsizetype junkBytes = 0;
};

// Test names stay readable: the case's name, not its bytes.
void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

// A success status over a body that is not the envelope: the failure says so, not "HTTP 200".
const char kUnreadable200[] = "The server's reply could not be read";

class ApiClientReplyTest : public ApiClientTest, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(ApiClientReplyTest, BadRepliesFailCleanly)
{
    const ReplyCase &c = GetParam();
    const QByteArray body = c.junkBytes > 0 ? QByteArray(c.junkBytes, 'x') : c.body;
    server->inject("GET", "/things", Fault::answer(c.status, body, c.contentType));
    const ApiException error = failureOf([&] { return client->get(QStringLiteral("/things")); });
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(error.statusCode(), c.status);
    EXPECT_EQ(Json::write(error.errors()), c.errors);
    EXPECT_EQ(error.isUnreadableReply(), c.message == QLatin1String(kUnreadable200));
}

const char kInvalidUtf8[] = "{\"ok\":true,\"message\":\"\xff\xfe\"}";

INSTANTIATE_TEST_SUITE_P(
    Envelope, ApiClientReplyTest,
    ::testing::Values(
        ReplyCase{"OkFalseWithSuccessStatus", 200, R"({"ok":false,"message":"Shift is closed"})", "application/json",
                  "Shift is closed", "{}"},
        ReplyCase{"HtmlServerError", 500, "<html><body>Internal error</body></html>", "text/html", "HTTP 500", "{}"},
        ReplyCase{"FieldErrors", 422,
                  R"({"ok":false,"message":"Invalid data","errors":{"code":"duplicate_phone","phone":["taken"]}})",
                  "application/json", "Invalid data", R"({"code":"duplicate_phone","phone":["taken"]})"},
        ReplyCase{"ErrorWithoutMessage", 404, R"({"ok":false})", "application/json", "HTTP 404", "{}"},
        ReplyCase{"ErrorsNotAnObject", 422, R"({"message":"Invalid data","errors":[]})", "application/json",
                  "Invalid data", "{}"},
        ReplyCase{"ArrayBody", 200, "[1,2,3]", "application/json", kUnreadable200, "{}"},
        ReplyCase{"EmptyBody", 200, "", "application/json", kUnreadable200, "{}"},
        ReplyCase{"InvalidUtf8", 200, QByteArray(kInvalidUtf8), "application/json", kUnreadable200, "{}"},
        ReplyCase{"NestedTenThousandDeep", 200, QByteArray(10000, '[') + QByteArray(10000, ']'), "application/json",
                  kUnreadable200, "{}"},
        ReplyCase{"TwentyMegabytesOfJunk", 200, {}, "text/plain", kUnreadable200, "{}", 20 * 1024 * 1024},
        ReplyCase{"BadRequest", 400, R"({"message":"Bad request"})", "application/json", "Bad request", "{}"}),
    [](const ::testing::TestParamInfo<ReplyCase> &info) { return std::string(info.param.name); });

TEST_F(ApiClientTest, LargeValidReplyIsReadWhole)
{
    const QByteArray big(20 * 1024 * 1024, 'a');
    server->inject("GET", "/things", Fault::answer(200, "{\"ok\":true,\"data\":\"" + big + "\"}"));
    const json::object envelope = await(client->get(QStringLiteral("/things")));
    EXPECT_EQ(envelope.at("data").as_string().size(), big.size());
}

TEST_F(ApiClientTest, UnauthorisedRunsTheHookOnceThenFails)
{
    std::vector<std::string> events;
    client->setOnUnauthorized([&] { events.push_back("hook"); });
    client->setToken(QStringLiteral("not-a-token"));
    try {
        await(client->get(QStringLiteral("/bootstrap")));
        events.push_back("succeeded");
    } catch (const ApiException &error) {
        events.push_back("failed " + std::to_string(error.statusCode()));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"hook", "failed 401"}));

    // Other failures leave the hook alone.
    server->inject("GET", "/things", Fault::answer(403, R"({"ok":false,"message":"Forbidden"})"));
    EXPECT_THROW(await(client->get(QStringLiteral("/things"))), ApiException);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ApiClientTest, ValidTokenPassesTheBearerCheck)
{
    signIn(1);
    const json::object envelope = await(client->get(QStringLiteral("/bootstrap")));
    EXPECT_EQ(Json::text(envelope.at("data").as_object().at("user").as_object(), "email"),
              QStringLiteral("owner@tavlino.test"));
}

// ---- no reply at all -------------------------------------------------------------------

TEST_F(ApiClientTest, RefusedConnectionIsOffline)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();

    ApiClient nowhere(QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
    const ApiException error = failureOf([&] { return nowhere.get(QStringLiteral("/health")); });
    EXPECT_EQ(error.message(), QStringLiteral("offline"));
    EXPECT_EQ(error.statusCode(), 0);
    EXPECT_TRUE(error.errors().empty());
}

struct SilenceCase
{
    const char *name;
    Fault fault;
};

void PrintTo(const SilenceCase &c, std::ostream *os)
{
    *os << c.name;
}

class ApiClientSilenceTest : public ApiClientTest, public ::testing::WithParamInterface<SilenceCase>
{
};

TEST_P(ApiClientSilenceTest, NoCompleteReplyIsOffline)
{
    client->setDefaultTimeout(150ms);
    server->inject("GET", "/things", GetParam().fault);
    const ApiException error = failureOf([&] { return client->get(QStringLiteral("/things")); });
    EXPECT_EQ(error.message(), QStringLiteral("offline"));
    EXPECT_EQ(error.statusCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Transport, ApiClientSilenceTest,
    ::testing::Values(SilenceCase{"Stalled", Fault::stall()}, SilenceCase{"Dropped", Fault::drop()},
                      SilenceCase{"StalledMidBody", Fault::stallMidBody(Response::ok(json::string(4096, 'x')))}),
    [](const ::testing::TestParamInfo<SilenceCase> &info) { return std::string(info.param.name); });

TEST_F(ApiClientTest, PostTimeoutOverridesTheDefault)
{
    server->inject("POST", "/things", Fault::stall());
    const ApiException error = failureOf([&] { return client->post(QStringLiteral("/things"), std::nullopt, 100ms); });
    EXPECT_EQ(error.statusCode(), 0);

    // The deadline belongs to the call: the next one starts with its own.
    server->clearFaults();
    EXPECT_NO_THROW(await(client->post(QStringLiteral("/things"), std::nullopt, 5s)));
}

// ---- the change counter ----------------------------------------------------------------

TEST_F(ApiClientTest, ChangesMoveOnlyAfterSuccessfulWrites)
{
    Observable<qint64> &changes = ApiClient::changes();
    const qint64 start = changes.value();
    int signals = 0;
    QObject::connect(&changes, &ObservableBase::changed, client.get(), [&] { ++signals; });

    await(client->get(QStringLiteral("/things")));
    EXPECT_EQ(changes.value(), start);

    await(client->post(QStringLiteral("/things")));
    await(client->put(QStringLiteral("/things/1"), json::object{}));
    await(client->del(QStringLiteral("/things/1")));
    await(client->multipart(QStringLiteral("/things"), json::object{{"a", 1}}));
    EXPECT_EQ(changes.value(), start + 4);
    EXPECT_EQ(signals, 4);

    client->setDefaultTimeout(100ms);
    server->inject("POST", "/things", Fault::answer(200, R"({"ok":false,"message":"no"})").times(1));
    server->inject("PUT", "/things/:id", Fault::answer(500, "oops", "text/plain"));
    server->inject("DELETE", "/things/:id", Fault::stall());
    EXPECT_THROW(await(client->post(QStringLiteral("/things"))), ApiException);
    EXPECT_THROW(await(client->put(QStringLiteral("/things/1"), json::object{})), ApiException);
    EXPECT_THROW(await(client->del(QStringLiteral("/things/1"))), ApiException);
    EXPECT_EQ(changes.value(), start + 4);

    // A body that went out whole and got no answer may have been applied: lists reload.
    server->inject("POST", "/things", Fault::stall());
    EXPECT_THROW(await(client->post(QStringLiteral("/things"), json::object{{"a", 1}})), ApiException);
    EXPECT_EQ(changes.value(), start + 5);
}

// ---- the address -----------------------------------------------------------------------

TEST(ApiClientAddress, OnlyHttpsOrLoopbackHttpIsAccepted)
{
    struct Case
    {
        const char *origin;
        const char *base; // nullptr: refused
    };
    const Case cases[] = {
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787/backend/api"},
        {"http://localhost:9000/", "http://localhost:9000/backend/api"},
        {"http://[::1]:8080", "http://[::1]:8080/backend/api"},
        {"https://pos.example.com", "https://pos.example.com/backend/api"},
        {" https://pos.example.com:8443 ", "https://pos.example.com:8443/backend/api"},
        {"http://pos.example.com", nullptr},
        {"http://192.168.1.10:8787", nullptr},
        {"http://127.0.0.1.example.com", nullptr},
        {"ftp://127.0.0.1", nullptr},
        {"pos.example.com", nullptr},
        {"", nullptr},
        {"https://user:secret@pos.example.com", nullptr},
        {"https://pos.example.com/?x=1", nullptr},
    };
    for (const Case &c : cases) {
        if (c.base)
            EXPECT_EQ(ApiClient::baseUrlFor(QString::fromLatin1(c.origin)).toString(), QString::fromLatin1(c.base))
                << c.origin;
        else
            EXPECT_THROW(ApiClient::baseUrlFor(QString::fromLatin1(c.origin)), ApiAddressError) << c.origin;
    }
    EXPECT_THROW(ApiClient(QStringLiteral("http://10.0.0.5")), ApiAddressError);
}

TEST(ApiClientAddress, EnvironmentOverridesTheBuildDefault)
{
    const QByteArray saved = qgetenv("TAVLINO_API_URL");
    const bool hadValue = qEnvironmentVariableIsSet("TAVLINO_API_URL");

    qputenv("TAVLINO_API_URL", "https://shop.example.net");
    EXPECT_EQ(ApiClient::configuredOrigin(), QStringLiteral("https://shop.example.net"));
    EXPECT_EQ(ApiClient().baseUrl().toString(), QStringLiteral("https://shop.example.net/backend/api"));

    qunsetenv("TAVLINO_API_URL");
    EXPECT_NO_THROW(ApiClient::baseUrlFor(ApiClient::configuredOrigin()));

    if (hadValue)
        qputenv("TAVLINO_API_URL", saved);
}
