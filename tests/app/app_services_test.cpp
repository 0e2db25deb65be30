/*
 * Builds the full service set over a temporary folder and in-memory secret storage, then checks
 * that its parts are wired together and that plain http to a remote host is refused.
 */
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "features/products/data/catalog_store.h"
#include "support/memory_secure_storage.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

AppServices::Options optionsIn(const QTemporaryDir &dir, const QString &origin = QStringLiteral("http://127.0.0.1:9"))
{
    AppServices::Options options;
    options.apiOrigin = origin;
    options.dataFolder = dir.path();
    options.secureStorage = std::make_shared<MemorySecureStorage>();
    return options;
}

TEST(AppServices, EveryServiceSharesTheOneClientAndDatabase)
{
    // Declared before the services so that it is destroyed after them; the folder is removed only
    // once their database is gone.
    QTemporaryDir dir;
    const std::unique_ptr<AppServices> services = AppServices::create(optionsIn(dir));
    ASSERT_TRUE(services->api && services->db && services->secureStore && services->sync && services->printer
                && services->catalog && services->submitter);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("tavlino.db"))));
    EXPECT_EQ(services->api->acceptLanguage(), "ar");
    EXPECT_EQ(services->api->baseUrl().toString(), "http://127.0.0.1:9/backend/api");
    EXPECT_FALSE(services->api->token().has_value());

    // The catalogue listens to the stores from the start.
    const qint64 before = services->catalog->changes().value();
    // Written straight to the database, not through the catalogue, so a changed counter proves
    // that the catalogue heard the store.
    services->db->putRow(LocalDb::products, json::object{{"id", 1}, {"name", "Tea"}});
    services->db->waitForWrites();
    EXPECT_NE(services->catalog->changes().value(), before);
}

TEST(AppServices, StartUpStopsOnAnAddressThatWouldExposeTheToken)
{
    QTemporaryDir dir;
    EXPECT_THROW(AppServices::create(optionsIn(dir, QStringLiteral("http://shop.example.com"))), ApiAddressError);
}

} // namespace
