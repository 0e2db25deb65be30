#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_cubit.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/utils/fmt.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LocaleCubitTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        db = LocalDb::open(m_dir.path());
        m_savedDateLocale = Fmt::dateLocale();
        // Anything but the default, so that applying a language visibly changes it.
        Fmt::setDateLocale(QStringLiteral("en"));
        client->setAcceptLanguage(QStringLiteral("xx"));
    }
    void TearDown() override
    {
        Fmt::setDateLocale(m_savedDateLocale);
        FakeApiTest::TearDown();
    }

    std::unique_ptr<LocaleCubit> loaded()
    {
        auto cubit = std::make_unique<LocaleCubit>(*db, *client);
        TestSupport::await(cubit->load());
        return cubit;
    }

    std::optional<QString> stored() const { return db->getMeta<QString>(QStringLiteral("locale")); }

    // The language the server is asked for, as it arrives there.
    QByteArray acceptLanguageSent()
    {
        TestSupport::await(client->get(QStringLiteral("/health")));
        return server->lastRequest().header("Accept-Language").value_or(QByteArray());
    }

    std::unique_ptr<LocalDb> db;

private:
    QTemporaryDir m_dir;
    QString m_savedDateLocale;
};

} // namespace

TEST_F(LocaleCubitTest, FirstRunAppliesEgyptianArabicWithoutCountingItAsChosen)
{
    LocaleCubit cubit(*db, *client);
    EXPECT_FALSE(cubit.loaded());
    EXPECT_EQ(cubit.state(), QLocale(QLocale::Arabic, QLocale::AnyTerritory));

    TestSupport::await(cubit.load());
    EXPECT_TRUE(cubit.loaded());
    EXPECT_FALSE(cubit.chosen());
    EXPECT_EQ(cubit.revision().value(), 1);
    EXPECT_EQ(cubit.language().code, QStringLiteral("ar"));
    EXPECT_EQ(AppLocalizations::forLocale(cubit.state()).localeName(), QStringLiteral("ar"));
    EXPECT_EQ(acceptLanguageSent(), QByteArrayLiteral("ar"));
    EXPECT_EQ(Fmt::dateLocale(), QStringLiteral("ar"));
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(LocaleCubitTest, StoredChoiceIsAppliedToCatalogueServerAndDates)
{
    struct Case { json::value saved; const char *code; const char *catalogue; const char *header; const char *dates; };
    const Case cases[] = {
        {"ar_SA", "ar_SA", "ar_SA", "ar-SA", "ar"},
        {"en", "en", "en", "en", "en"},
        {"ar", "ar", "ar", "ar", "ar"},
        // Not one of ours: the default language, but the user did choose once.
        {"fr", "ar", "ar", "ar", "ar"},
        {42, "ar", "ar", "ar", "ar"},
    };
    for (const Case &c : cases) {
        const std::string label = Json::writeStd(c.saved);
        db->setMeta(QStringLiteral("locale"), c.saved);
        Fmt::setDateLocale(QLatin1String(c.dates) == QLatin1String("en") ? QStringLiteral("ar") : QStringLiteral("en"));
        const auto cubit = loaded();
        EXPECT_TRUE(cubit->chosen()) << label;
        EXPECT_EQ(cubit->language().code, QString::fromLatin1(c.code)) << label;
        EXPECT_EQ(AppLocalizations::forLocale(cubit->state()).localeName(), QString::fromLatin1(c.catalogue)) << label;
        EXPECT_EQ(acceptLanguageSent(), QByteArray(c.header)) << label;
        EXPECT_EQ(Fmt::dateLocale(), QString::fromLatin1(c.dates)) << label;
    }
    // ar_SA is the Arabic language with the Saudi country.
    db->setMeta(QStringLiteral("locale"), "ar_SA");
    EXPECT_EQ(loaded()->state(), QLocale(QLocale::Arabic, QLocale::SaudiArabia));
}

TEST_F(LocaleCubitTest, PreviewAppliesWithoutStoringAndConfirmStoresThePreview)
{
    const auto cubit = loaded();
    int revisions = 0;
    QObject::connect(&cubit->revision(), &ObservableBase::changed, [&] { ++revisions; });

    cubit->preview(QStringLiteral("en"));
    EXPECT_EQ(cubit->language().code, QStringLiteral("en"));
    EXPECT_EQ(acceptLanguageSent(), QByteArrayLiteral("en"));
    EXPECT_EQ(Fmt::dateLocale(), QStringLiteral("en"));
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(cubit->chosen());
    EXPECT_EQ(revisions, 0);
    // A new run finds nothing stored: the preview is forgotten.
    EXPECT_FALSE(loaded()->chosen());

    cubit->preview(QStringLiteral("ar_SA"));
    TestSupport::await(cubit->confirm());
    EXPECT_EQ(stored(), QStringLiteral("ar_SA"));
    EXPECT_TRUE(cubit->chosen());
    EXPECT_EQ(revisions, 1);
    EXPECT_EQ(loaded()->language().code, QStringLiteral("ar_SA"));
}

TEST_F(LocaleCubitTest, SetStoresTheRowCodeAndAnnouncesTheChange)
{
    const auto cubit = loaded();
    int changes = 0;
    QObject::connect(cubit.get(), &CubitBase::changed, [&] { ++changes; });

    TestSupport::await(cubit->set(QStringLiteral("en")));
    EXPECT_EQ(stored(), QStringLiteral("en"));
    EXPECT_EQ(cubit->revision().value(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(acceptLanguageSent(), QByteArrayLiteral("en"));

    // An unknown code stores the default row's code, not the unknown one.
    TestSupport::await(cubit->set(QStringLiteral("de")));
    EXPECT_EQ(stored(), QStringLiteral("ar"));

    int afterClose = 0;
    QObject::connect(&cubit->revision(), &ObservableBase::changed, [&] { ++afterClose; });
    cubit->close();
    TestSupport::await(cubit->set(QStringLiteral("en")));
    EXPECT_EQ(afterClose, 0);
}
