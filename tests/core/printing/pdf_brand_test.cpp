/*
 * Checks what goes into the branding of printed PDFs: cleaned text, page measurements for thermal
 * paper, store and branch facts, and the logo. The first tests call the functions and the brand
 * class directly with hand-built sessions and images. The fixture tests then send logo addresses
 * through the cache to a fake server and count the requests that arrive. There the order of calls
 * matters, because the cache remembers the outcome for the address it was last asked about,
 * failures included.
 */
#include "core/network/remote_fetch.h"
#include "core/printing/pdf_brand.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QBuffer>

#include <gtest/gtest.h>

using FakeApi::Fault;
using TestSupport::await;
using namespace std::chrono_literals;

namespace {

// Builds a session around the tenant under test. By default there are no branches and the current
// branch id is null, which is the case where only tenant facts are available.
Session sessionWith(json::object tenant, json::value branches = json::array{}, json::value currentBranch = nullptr)
{
    return Session(json::object{{"token", "secret-token"},
                                {"user", json::object{{"id", 1}, {"name", "Owner"}}},
                                {"tenant", std::move(tenant)},
                                {"branches", std::move(branches)},
                                {"current_branch_id", std::move(currentBranch)}});
}

// Encodes a real picture in memory, so the tests need no image file. The sides differ, 8 by 4, so
// a later size check would notice swapped dimensions.
QByteArray pngBytes()
{
    QImage image(8, 4, QImage::Format_ARGB32);
    // A new QImage has uninitialized pixels, so it is filled before encoding.
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace

TEST(PdfText, CleansWhatTheDocumentFontsCannotDraw)
{
    struct Case
    {
        const char *name;
        QString given;
        QString expected;
    };
    // Removal comes before trimming: " Latte 😊 " first loses the emoji and then both blanks left
    // at its end, giving " Latte". Blanks inside the text are not merged, so "Cake" keeps the two
    // spaces that stood around its emoji. In the family emoji the joiners go along with the
    // pictures, leaving "xy".
    const Case cases[] = {
        {"bidi and zero-width marks go", QStringLiteral("a\u200Bb\u200Ec\u200Fd\u202Ae\u202Ef\u2066g\u2069h\u061Ci"),
         QStringLiteral("abcdefghi")},
        {"pictographs go", QStringLiteral("Cake \U0001F600 and tea \u2B50\uFE0F\u2728"), QStringLiteral("Cake  and tea")},
        {"a joined family emoji goes whole", QStringLiteral("x\U0001F468\u200D\U0001F469\u200D\U0001F467y"), QStringLiteral("xy")},
        {"trailing blanks go, leading stay", QStringLiteral("  Tea \t "), QStringLiteral("  Tea")},
        {"a name ending in an emoji and a space", QStringLiteral(" Latte \U0001F60A "), QStringLiteral(" Latte")},
        // A space after a letter whose tail reaches into it stays one space: a second would
        // show as a wide gap and stay in the text a search finds.
        {"space after ر kept", QStringLiteral("نور محمد"), QStringLiteral("نور محمد")},
        {"space after ز kept", QStringLiteral("خبز بلدي"), QStringLiteral("خبز بلدي")},
        {"space after آ kept", QStringLiteral("ملآ كوب"), QStringLiteral("ملآ كوب")},
        {"space after ل kept", QStringLiteral("جميل جدا"), QStringLiteral("جميل جدا")},
        {"space after tanween kept", QStringLiteral("شكراً جزيلاً"), QStringLiteral("شكراً جزيلاً")},
        {"ر at the end unchanged", QStringLiteral("سكر"), QStringLiteral("سكر")},
        {"two spaces typed stay two", QStringLiteral("نور  محمد"), QStringLiteral("نور  محمد")},
        {"ر before a trailing space", QStringLiteral("نور "), QStringLiteral("نور")},
        {"other letters unchanged", QStringLiteral("كتاب جديد"), QStringLiteral("كتاب جديد")},
        {"a removed mark leaves the space as typed", QStringLiteral("نور\u200F محمد"), QStringLiteral("نور محمد")},
        {"line breaks stay", QStringLiteral("Pen\nSN: 1"), QStringLiteral("Pen\nSN: 1")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pdfText(c.given), c.expected) << c.name;
}

TEST(PdfBrandPage, ThermalFormat)
{
    // Arguments are millimetres, results are points at 72 to the inch: 72 × 72 / 25.4 = 204.09.
    // The side margins come to 4.5 mm, the 3 mm passed in plus 1.5 mm, while top and bottom get
    // 1.5 mm alone.
    const Pdf::PageFormat format = PdfBrand::thermal(72, 3);
    EXPECT_NEAR(format.width, 204.09, 0.005);
    // No height is set, as the length of a receipt depends on its content.
    EXPECT_FALSE(format.height.has_value());
    EXPECT_NEAR(format.margins.left(), 12.76, 0.005);
    EXPECT_NEAR(format.margins.right(), 12.76, 0.005);
    EXPECT_NEAR(format.margins.top(), 4.252, 0.0005);
    EXPECT_NEAR(format.margins.bottom(), 4.252, 0.0005);

    // With an extra margin of 0 the fixed 1.5 mm, or 4.252 points, still remains at the sides.
    const Pdf::PageFormat narrow = PdfBrand::thermal(48, 0);
    EXPECT_NEAR(narrow.width, 136.06, 0.005);
    EXPECT_NEAR(narrow.margins.left(), 4.252, 0.0005);
}

TEST(PdfBrandFacts, StoreAndBranchComeFromTheSession)
{
    // The second branch has nothing but an id, so selecting it forces the fallback: address and
    // phone come from the tenant, while the branch name stays empty and is not replaced by the
    // store name.
    const json::array branches{json::object{{"id", 1}, {"name", "Nasr City"}, {"phone", "0222"}, {"address", "Abbas St"}},
                               json::object{{"id", 2}}};
    const json::object tenant{{"name", "Nile Mart"}, {"address", "Head office"}, {"phone", "0100"}};
    struct Case
    {
        const char *name;
        Session session;
        QString branchName;
        std::optional<QString> address;
        std::optional<QString> phone;
    };
    const Case cases[] = {
        {"current branch", sessionWith(tenant, branches, 1), QStringLiteral("Nasr City"), QStringLiteral("Abbas St"),
         QStringLiteral("0222")},
        {"branch without facts falls back to the tenant", sessionWith(tenant, branches, 2), QString(),
         QStringLiteral("Head office"), QStringLiteral("0100")},
        {"no branch at all", sessionWith(tenant), QString(), QStringLiteral("Head office"), QStringLiteral("0100")},
        {"nothing anywhere", sessionWith(json::object{}), QString(), std::nullopt, std::nullopt},
    };
    const QImage mark(4, 4, QImage::Format_ARGB32);
    for (const Case &c : cases) {
        // The second argument is the logo and the last one the mark; no logo is needed for the
        // facts checked here.
        const PdfBrand brand({}, std::nullopt, c.session, mark);
        EXPECT_EQ(brand.branchName(), c.branchName) << c.name;
        EXPECT_EQ(brand.address(), c.address) << c.name;
        EXPECT_EQ(brand.branchPhone(), c.phone) << c.name;
    }
}

TEST(PdfBrandFacts, LogoShowsOnlyWhenLoadedAndSwitchedOn)
{
    const QImage logo(4, 4, QImage::Format_ARGB32);
    const auto tenant = [](json::value showLogo) {
        json::object settings;
        // A null setting leaves the key out entirely, so those rows test a tenant that never
        // chose.
        if (!showLogo.is_null())
            settings["show_logo"] = showLogo;
        return json::object{{"name", "Shop"}, {"settings", settings}};
    };
    struct Case
    {
        json::value setting;
        bool hasLogo;
        bool shown;
    };
    // Without a setting the logo is on. false, 0 and "0" switch it off, but the text "no" does
    // not. The last row shows that a setting cannot bring up a logo that was not loaded.
    const Case cases[] = {{nullptr, true, true}, {true, true, true}, {false, true, false}, {"0", true, false},
                          {0, true, false},      {"no", true, true}, {nullptr, false, false}};
    for (const Case &c : cases) {
        // The mark is passed in every row, so the final one also proves that it does not stand in
        // for a missing logo.
        const PdfBrand brand({}, c.hasLogo ? std::optional<QImage>(logo) : std::nullopt, sessionWith(tenant(c.setting)), logo);
        EXPECT_EQ(brand.showLogo(), c.shown) << Json::writeStd(c.setting) << " logo " << c.hasLogo;
    }
}

TEST(PdfBrandLogo, OnlyCommonRasterImagesCount)
{
    EXPECT_TRUE(decodeLogo(pngBytes()).has_value());
    EXPECT_FALSE(decodeLogo(QByteArray()).has_value());
    EXPECT_FALSE(decodeLogo("<html>not here</html>").has_value());
    EXPECT_FALSE(decodeLogo("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>").has_value());
    // Twenty bytes cover the PNG signature and the start of the header chunk, so the data is
    // recognizable as PNG yet cannot be decoded.
    EXPECT_FALSE(decodeLogo(pngBytes().left(20)).has_value()) << "a cut-off picture";
}

class PdfBrandLogoTest : public FakeApiTest
{
protected:
    // The number makes addresses distinct, and the tests inject faults by the matching "/logos/n"
    // ending.
    QString logoAddress(int n = 1) const { return server->origin() + QStringLiteral("/backend/api/logos/%1").arg(n); }
    Session sessionFor(const std::optional<QString> &address)
    {
        json::object tenant{{"name", "Nile Mart"}};
        // Without an address the key is absent, not null or empty.
        if (address)
            tenant["logo_url"] = Json::jstr(*address);
        return sessionWith(tenant, json::array{json::object{{"id", 4}, {"name", "Main"}}}, 4);
    }
    // Counts by path, so requests for anything else do not disturb the result.
    qsizetype logoRequests() const
    {
        qsizetype count = 0;
        for (const FakeApi::Request &request : server->requests())
            count += request.path.contains(QLatin1String("/logos/")) ? 1 : 0;
        return count;
    }

    // Must stay above the cache, which holds a pointer to it: members are built in this order and
    // destroyed in reverse.
    RemoteFetch fetch;
    // The short deadline keeps the stalled case quick, as that test has to wait it out.
    PdfBrandCache cache{&fetch, 300ms};
};

TEST_F(PdfBrandLogoTest, APictureIsFetchedOnceWithoutTheSessionHeaders)
{
    server->inject("GET", "/logos/1", Fault::answer(200, pngBytes(), "image/png"));
    // Token and branch are set on the API client on purpose; otherwise the missing headers checked
    // below would prove nothing.
    client->setToken(QStringLiteral("secret-token"));
    client->setBranchId(4);

    const PdfBrand first = await(cache.brandFor(sessionFor(logoAddress())));
    // Stops the test here on failure, since the next line dereferences the logo.
    ASSERT_TRUE(first.logo().has_value());
    EXPECT_EQ(first.logo()->size(), QSize(8, 4));
    EXPECT_TRUE(first.showLogo());
    EXPECT_FALSE(first.mark().isNull());
    EXPECT_FALSE(first.theme().families.isEmpty());
    const FakeApi::Request &sent = server->lastRequest();
    EXPECT_FALSE(sent.header("Authorization"));
    EXPECT_FALSE(sent.header("X-Branch-Id"));

    // Store facts are read fresh from each session; the logo is not fetched again.
    json::object renamed = sessionFor(logoAddress()).data();
    // Only the store name changes and the logo address stays, so a fresh name together with a
    // single request shows that the two are handled separately.
    renamed["tenant"].as_object()["name"] = "Nile Mart 2";
    const PdfBrand second = await(cache.brandFor(Session(renamed)));
    EXPECT_EQ(second.storeName(), QStringLiteral("Nile Mart 2"));
    EXPECT_TRUE(second.logo().has_value());
    EXPECT_EQ(logoRequests(), 1);
}

TEST_F(PdfBrandLogoTest, AnythingButAPictureIsNoLogoSilentlyAndNotRetried)
{
    struct Case
    {
        const char *name;
        std::optional<Fault> fault; // none: the address is never asked for
        QString address;
        qsizetype requests;
    };
    // The 404 row carries a valid PNG, so the status alone must rule it out; the HTML row claims
    // to be image/png, so there the bytes decide. Addresses must differ between rows because all
    // of them share one cache.
    const Case cases[] = {
        {"not found", Fault::answer(404, pngBytes(), "image/png"), logoAddress(1), 1},
        {"no content", Fault::answer(204, QByteArray(), "image/png"), logoAddress(2), 1},
        {"stalled past the deadline", Fault::stall(), logoAddress(3), 1},
        {"not a picture", Fault::answer(200, "<html>logo</html>", "image/png"), logoAddress(4), 1},
        {"a local file", std::nullopt, QStringLiteral("file:///etc/hostname"), 0},
        {"a resource", std::nullopt, QStringLiteral("qrc:/assets/images/logo.png"), 0},
        {"not an address", std::nullopt, QStringLiteral("::"), 0},
    };
    for (const Case &c : cases) {
        server->clearFaults();
        // Resets the count, so each row's expected number covers its own two calls only.
        server->clearRequests();
        // The last path section is the logo number: ".../logos/3" injects the fault at "/logos/3".
        if (c.fault)
            server->inject("GET", QStringLiteral("/logos/%1").arg(c.address.section(QLatin1Char('/'), -1)), *c.fault);
        PdfBrand brand = await(cache.brandFor(sessionFor(c.address)));
        EXPECT_FALSE(brand.logo().has_value()) << c.name;
        EXPECT_FALSE(brand.showLogo()) << c.name;
        // The second call must give the same answer without a new request, even after a stall.
        brand = await(cache.brandFor(sessionFor(c.address)));
        EXPECT_FALSE(brand.logo().has_value()) << c.name;
        EXPECT_EQ(logoRequests(), c.requests) << c.name << ": the same address is not asked again";
    }
}

TEST_F(PdfBrandLogoTest, AChangedAddressIsFetchedAndSoIsTheOldOneAfterIt)
{
    server->inject("GET", "/logos/1", Fault::answer(200, pngBytes(), "image/png"));
    server->inject("GET", "/logos/2", Fault::answer(200, pngBytes(), "image/png"));

    EXPECT_TRUE(await(cache.brandFor(sessionFor(logoAddress(1)))).logo());
    EXPECT_TRUE(await(cache.brandFor(sessionFor(logoAddress(2)))).logo());
    // Going back to the first address costs a third request, because the second one has replaced
    // it in the cache.
    EXPECT_TRUE(await(cache.brandFor(sessionFor(logoAddress(1)))).logo());
    EXPECT_EQ(logoRequests(), 3);

    // No address: nothing is asked, and asking again answers from the cache.
    EXPECT_FALSE(await(cache.brandFor(sessionFor(std::nullopt))).logo());
    EXPECT_FALSE(await(cache.brandFor(sessionFor(std::nullopt))).logo());
    EXPECT_EQ(logoRequests(), 3);
}
