/*
 * Runs saveStoreSettings against a fake server with the owner logged in, and checks both the form
 * fields that leave the client and the session that results. The tests begin with an empty request
 * log, save a partial settings object and then read the server's log or the cubit's session. A
 * successful save is followed by one GET of /bootstrap, through which the session picks up the
 * stored values. A refused save, or one whose screen has been destroyed, makes no such request.
 */
#include "core/errors/api_exception.h"
#include "features/settings/data/settings_saver.h"
#include "support/session_fixture.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::await;

namespace {

class SettingsSaverTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_GT(activeUserId(), 0);
        // Clearing comes last so that whatever the login requested stays out of the exact request
        // counts below.
        server->clearRequests();
    }

    // Joins the part names of all logged POSTs to /settings in order, so a second save in one test
    // would add to the list, not replace it.
    QStringList sentFieldNames() const
    {
        QStringList names;
        for (const FakeApi::Request &request : server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")))
            for (const FakeApi::FormPart &part : request.parts)
                names << part.name;
        return names;
    }

    QString sentField(const QString &name) const
    {
        const QList<FakeApi::Request> posts = server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings"));
        const FakeApi::FormPart *part = posts.isEmpty() ? nullptr : posts.last().part(name);
        return part ? QString::fromUtf8(part->data) : QStringLiteral("<none>");
    }

    json::object settings() const { return cubit->session()->settings(); }

    // With no business type given, the request still carries one, taken from the session: "retail"
    // in the first test.
    void save(json::object partial, std::optional<QString> businessType = std::nullopt)
    {
        await(saveStoreSettings(&screen, *client, *cubit, std::move(partial), std::move(businessType)));
    }

    // Plays the screen that asked for the save. As a fixture member it outlives the awaited call,
    // which is what lets the refresh go ahead.
    QObject screen;
};

TEST_F(SettingsSaverTest, SendsOnlyTheGivenKeysAndTheStoreKeepsTheRest)
{
    const json::object before = settings();
    // Cash has five keys but yields three fields, because its null account_id and icon are dropped
    // while its empty label is still sent. All six keys of m_abc are sent.
    json::object methods{{"cash", json::object{{"enabled", true}, {"reference", "none"}, {"label", ""}, {"account_id", nullptr}, {"icon", nullptr}}},
                         {"m_abc", json::object{{"enabled", false}, {"reference", "required"}, {"label", "Ref"},
                                                {"account_id", 2}, {"name", "Fawry"}, {"icon", "qr"}}}};
    save(json::object{{"payment_methods", methods}});

    EXPECT_EQ(sentFieldNames(),
              (QStringList{"name", "business_type", "settings[payment_methods][cash][enabled]",
                           "settings[payment_methods][cash][reference]", "settings[payment_methods][cash][label]",
                           "settings[payment_methods][m_abc][enabled]", "settings[payment_methods][m_abc][reference]",
                           "settings[payment_methods][m_abc][label]", "settings[payment_methods][m_abc][account_id]",
                           "settings[payment_methods][m_abc][name]", "settings[payment_methods][m_abc][icon]"}));
    EXPECT_EQ(sentField("name"), cubit->session()->storeName());
    EXPECT_EQ(sentField("business_type"), "retail");
    EXPECT_EQ(server->requestsTo(QStringLiteral("GET"), QStringLiteral("/bootstrap")).size(), 1);

    // The refreshed session carries the new map whole, typed back, and every other key as it was.
    const json::object after = settings();
    const json::object stored = after.at("payment_methods").as_object();
    // Two entries means that no method stored earlier is left beside the two sent: the posted map
    // replaces the stored one.
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.at("m_abc").as_object().at("enabled"), json::value(false));
    EXPECT_EQ(stored.at("m_abc").as_object().at("account_id"), json::value(2));
    for (const char *key : {"receipt_header", "return_policy", "cash_rounding", "business_type_locked", "show_logo"})
        EXPECT_EQ(after.at(key), before.at(key)) << key;
}

TEST_F(SettingsSaverTest, AGivenBusinessTypeWinsAndNullsSendNothing)
{
    // The null header is left out of the request, so the stored one survives, as the last check
    // shows. Null therefore cannot clear a setting.
    save(json::object{{"business_type_locked", true}, {"receipt_header", nullptr}, {"receipt_template", "simple"}},
         QStringLiteral("grocery"));
    EXPECT_EQ(sentField("business_type"), "grocery");
    EXPECT_EQ(sentFieldNames(), (QStringList{"name", "business_type", "settings[business_type_locked]",
                                             "settings[receipt_template]"}));
    EXPECT_EQ(Json::text(cubit->session()->tenant(), "business_type"), "grocery");
    EXPECT_EQ(settings().at("business_type_locked"), json::value(true));
    EXPECT_EQ(Json::text(settings(), "receipt_header"), "أهلاً بيكم في ركن النيل");
}

TEST_F(SettingsSaverTest, ARefusalReachesTheCallerWithoutARefresh)
{
    server->inject(QStringLiteral("POST"), QStringLiteral("/settings"),
                   FakeApi::Fault::answer(FakeApi::Response::error(422, QStringLiteral("No."))));
    // Catching by hand lets the status code be checked; the failure after the save covers the case
    // where nothing is thrown.
    try {
        save(json::object{{"show_qr", false}});
        ADD_FAILURE() << "the refusal was swallowed";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 422);
    }
    EXPECT_TRUE(server->requestsTo(QStringLiteral("GET"), QStringLiteral("/bootstrap")).isEmpty());
}

TEST_F(SettingsSaverTest, AScreenGoneBeforeTheAnswerGetsNoRefresh)
{
    auto gone = std::make_unique<QObject>();
    // The held answer opens a gap between sending and finishing. The screen must be destroyed
    // inside that gap, hence the wait for one held request before the reset and the release only
    // after it.
    server->inject(QStringLiteral("POST"), QStringLiteral("/settings"), FakeApi::Fault::hold());
    QCoro::Task<void> saving = saveStoreSettings(gone.get(), *client, *cubit, json::object{{"show_qr", false}});
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->heldCount() == 1; }, 5000));
    gone.reset();
    server->releaseHeld();
    await(std::move(saving));
    EXPECT_TRUE(server->requestsTo(QStringLiteral("GET"), QStringLiteral("/bootstrap")).isEmpty());
    // The save itself still reached the server; only the refresh depends on the screen being
    // alive.
    EXPECT_EQ(server->state().recordOf("tenant").at("settings").as_object().at("show_qr"), json::value(false));
}

} // namespace
