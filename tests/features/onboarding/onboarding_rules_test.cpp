/*
 * Checks the rules behind the later set-up steps: which printer is suggested and how the choice is
 * merged into stored print settings, which starter categories are offered and created, and how
 * branches and staff are put into one line of text. The rules are plain functions over lists and
 * JSON objects, so each test passes in values and compares the result. Many inputs are
 * deliberately malformed, such as numbers in place of names or text in place of booleans, because
 * the rules must give a usable answer for those too. Categories pass through two rules in turn:
 * suggestions() makes the offer and toCreate() picks what is still to be made from it.
 */
#include "features/onboarding/data/onboarding_rules.h"

#include "core/platform/printing.h"
#include "core/utils/fmt.h"

#include <gtest/gtest.h>

using namespace OnboardingRules;

namespace {

// Takes pairs of key and value, so each entry is plainly one field of an object, also when maps
// are nested. A key given twice keeps its last value.
json::object onboardingMap(std::initializer_list<std::pair<std::string_view, json::value>> entries)
{
    json::object map;
    for (const auto &[key, value] : entries)
        map[key] = value;
    return map;
}

// Uses the constant the rules themselves join with, so changing the separator does not break the
// expected lines.
QString dot()
{
    return QString::fromUtf8(kLineJoint);
}

} // namespace

TEST(OnboardingPrinterPick, ReceiptWordsThenTheDefaultThenNothing)
{
    struct Case
    {
        const char *what;
        QList<SystemPrinter> printers;
        // No value means that nothing is suggested, which differs from a printer with an empty
        // name.
        std::optional<QString> name;
        bool narrow;
    };
    // The flag after each printer name marks the system default. A receipt word in the name beats
    // that flag: "Office XP-80C" wins over the default PDF printer. Among several matches the list
    // order decides, so "EPSON TM-T20" wins although "Rongta 58" is the default, and the paper is
    // judged by the picked name alone, hence not narrow.
    const Case cases[] = {
        {"a capital XP- beats a PDF default listed first",
         {{QStringLiteral("Microsoft Print to PDF"), true}, {QStringLiteral("Office XP-80C"), false}},
         QStringLiteral("Office XP-80C"), false},
        {"POS and 58 in one name: picked, narrow roll",
         {{QStringLiteral("HP LaserJet"), true}, {QStringLiteral("POS-58 Series"), false}},
         QStringLiteral("POS-58 Series"), true},
        {"no receipt words: the default",
         {{QStringLiteral("Brother HL-L2350"), false}, {QStringLiteral("Canon iR"), true}},
         QStringLiteral("Canon iR"), false},
        {"the first receipt printer in list order", {{QStringLiteral("EPSON TM-T20"), false}, {QStringLiteral("Rongta 58"), true}},
         QStringLiteral("EPSON TM-T20"), false},
        {"neither receipt words nor a default", {{QStringLiteral("Office"), false}}, std::nullopt, false},
        {"no printers at all", {}, std::nullopt, false},
    };
    for (const Case &c : cases) {
        const PrinterPick pick = pickPrinter(c.printers);
        EXPECT_EQ(pick.name, c.name) << c.what;
        EXPECT_EQ(pick.narrowPaper, c.narrow) << c.what;
    }
}

TEST(OnboardingPrinterPick, TheStepChangesOnlyModePaperAndPrinter)
{
    // The fields that must survive get recognisable values, so a rule that builds fresh settings
    // instead of changing the stored ones is caught.
    PrintSettings stored;
    stored.mode = PrinterMode::network;
    stored.address = QStringLiteral("192.168.1.50:9100");
    stored.printerName = QStringLiteral("Old counter");
    stored.copies = 3;
    stored.cashDrawer = true;
    stored.drawerPin = 1;
    stored.autoPrint = false;
    stored.leftMm = 6;
    stored.contentMm = 70;

    // stored leaves the paper at its default, which this case takes to be mm80: the roll is
    // unchanged, so the content width of 70 stays. The address is kept too, although the mode
    // moves from network to system.
    const PrintSettings samePaper = withStepChoice(stored, PaperSize::mm80, QStringLiteral("XP-80"));
    EXPECT_EQ(samePaper.mode, PrinterMode::system);
    EXPECT_EQ(samePaper.printerName, QStringLiteral("XP-80"));
    EXPECT_EQ(samePaper.address, stored.address);
    EXPECT_EQ(samePaper.copies, 3);
    EXPECT_TRUE(samePaper.cashDrawer);
    EXPECT_EQ(samePaper.drawerPin, 1);
    EXPECT_FALSE(samePaper.autoPrint);
    EXPECT_EQ(samePaper.leftMm, 6);
    EXPECT_EQ(samePaper.contentMm, 70);

    // A narrower roll cannot keep a width chosen for the wider one; no printer stays none.
    const PrintSettings narrower = withStepChoice(stored, PaperSize::mm58, std::nullopt);
    EXPECT_EQ(narrower.paper, PaperSize::mm58);
    EXPECT_EQ(narrower.contentMm, std::nullopt);
    EXPECT_EQ(narrower.printerName, std::nullopt);
    EXPECT_EQ(narrower.copies, 3);
    // Only the content width is dropped with the narrower roll; the left margin of 6 stays.
    EXPECT_EQ(narrower.leftMm, 6);

    // Keeping the device's own printer changes the paper alone.
    const PrintSettings kept = withStepChoice(stored, PaperSize::mm58, QStringLiteral("XP-80"), true);
    EXPECT_EQ(kept.mode, PrinterMode::network);
    EXPECT_EQ(kept.printerName, stored.printerName);
    EXPECT_EQ(kept.address, stored.address);
    EXPECT_EQ(kept.paper, PaperSize::mm58);
    EXPECT_EQ(kept.contentMm, std::nullopt);
    EXPECT_EQ(kept.copies, 3);
}

TEST(OnboardingPrinterPick, OnlyASetUpRawPrinterIsTheDevicesOwn)
{
    struct Case
    {
        const char *what;
        PrinterMode mode;
        std::optional<QString> name;
        std::optional<QString> address;
        bool own;
    };
    // Each mode looks at its own field. USB needs a name, so an address alone does not count; a
    // network printer needs an address, so a name with an empty address does not count either. A
    // system printer is not the device's own, even with a name.
    const Case cases[] = {
        {"a printer of the system", PrinterMode::system, QStringLiteral("Office"), std::nullopt, false},
        {"a USB receipt printer", PrinterMode::usb, QStringLiteral("XP-80C"), std::nullopt, true},
        {"USB without a name", PrinterMode::usb, std::nullopt, QStringLiteral("10.0.0.7"), false},
        {"a network printer", PrinterMode::network, std::nullopt, QStringLiteral("10.0.0.7:9100"), true},
        {"network with an emptied address", PrinterMode::network, QStringLiteral("Office"), QString(), false},
        {"Bluetooth without an address", PrinterMode::bluetooth, std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        PrintSettings settings;
        settings.mode = c.mode;
        settings.printerName = c.name;
        settings.address = c.address;
        EXPECT_EQ(hasOwnReceiptPrinter(settings), c.own) << c.what;
    }
}

TEST(OnboardingSuggestions, ExistingNamesLeftOutRepeatsKept)
{
    const QList<json::object> categories{onboardingMap({{"name", "مشروبات"}}), onboardingMap({{"name", 7}})};
    // Names are compared as text, so the starter's number 7 matches the stored category 7 and is
    // left out, while 12 is offered as "12". The entry that is not an object is skipped. The
    // repeated name is offered twice, because removing repeats is left to toCreate().
    const json::array starter{onboardingMap({{"category", "مشروبات"}}), onboardingMap({{"category", "هدايا"}}),
                              onboardingMap({{"category", 7}}),        onboardingMap({{"category", 12}}),
                              onboardingMap({{"category", "هدايا"}}),  json::value("not a map")};
    EXPECT_EQ(suggestions(categories, starter), (QStringList{QStringLiteral("هدايا"), QStringLiteral("12"), QStringLiteral("هدايا")}));
    EXPECT_TRUE(suggestions({}, {}).isEmpty());
}

TEST(OnboardingSuggestions, EachNameCreatedOnceAcrossRetries)
{
    // B is offered twice to show that it is created once. The result follows this order, since the
    // chosen names come as a set, which has none.
    const QStringList offered{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("B")};
    struct Case
    {
        const char *what;
        QSet<QString> chosen;
        // The names already made in earlier attempts. After a failure at B this holds only A, so a
        // retry gives B and C and does not make A a second time.
        QStringList created;
        QStringList left;
    };
    const Case cases[] = {
        {"first run: every chosen one, a repeated name once", {"A", "B", "C"}, {}, {"A", "B", "C"}},
        {"after a failure at C", {"A", "B", "C"}, {"A", "B"}, {"C"}},
        {"after a failure at B: its repeat is not created either", {"A", "B", "C"}, {"A"}, {"B", "C"}},
        {"unchosen ones stay out", {"C"}, {}, {"C"}},
        {"none chosen", {}, {}, {}},
        {"all created", {"A", "B", "C"}, {"A", "B", "C"}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toCreate(offered, c.chosen, c.created), c.left) << c.what;
}

TEST(OnboardingBranches, MainFlagAndLine)
{
    EXPECT_TRUE(isMainBranch(onboardingMap({{"is_main", true}})));
    // Like the type lock, only the boolean true marks the main branch; 1, "1", false, null and an
    // absent key do not.
    for (const json::value &notMain : {json::value(1), json::value("1"), json::value(false), json::value(nullptr)})
        EXPECT_FALSE(isMainBranch(onboardingMap({{"is_main", notMain}}))) << Json::writeStd(notMain);
    EXPECT_FALSE(isMainBranch({}));

    const QString box = QStringLiteral("Cash box");
    struct Case
    {
        const char *what;
        json::object branch;
        QString line;
    };
    // Empty parts vanish together with their separator, but the cash box part stays even with no
    // balance, as 0. A balance sent as text is read as a number, so "1500.5" becomes 1,500.5, and
    // "n/a" falls back to 0. A negative amount gets a left-to-right mark in front, which keeps the
    // minus sign before the digits in Arabic text.
    const Case cases[] = {
        {"nothing but the box", {}, box + QStringLiteral(": 0")},
        {"address, phone and a text balance",
         onboardingMap({{"address", "Tahrir St."}, {"phone", "0100"}, {"cash_balance", "1500.5"}}),
         QStringLiteral("Tahrir St.") + dot() + QStringLiteral("0100") + dot() + box + QStringLiteral(": 1,500.5")},
        {"blank address dropped, negative balance marked",
         onboardingMap({{"address", ""}, {"phone", "0100"}, {"cash_balance", -250}}),
         QStringLiteral("0100") + dot() + box + QStringLiteral(": ") + Fmt::kLeftToRightMark + QStringLiteral("-250")},
        {"unreadable balance", onboardingMap({{"cash_balance", "n/a"}}), box + QStringLiteral(": 0")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(branchLine(c.branch, box), c.line) << c.what;
}

TEST(OnboardingStaff, PersonLineRoleAndOwnerRoles)
{
    const QList<json::object> branches{onboardingMap({{"id", 1}, {"name", "Main"}}),
                                       onboardingMap({{"id", 2}, {"name", "Mall"}})};
    const json::object role = onboardingMap({{"name", "Cashier"}});
    struct Case
    {
        const char *what;
        json::object person;
        QString line;
        QString role;
    };
    // The login's branch_ids win over branch_id, which is used only when there is no login or the
    // login has no such list. An id sent as the text "2" still finds Mall, while the unknown 9 is
    // dropped. An empty e-mail leaves no stray separator before "Main".
    const Case cases[] = {
        {"no login: the branch of branch_id", onboardingMap({{"name", "Ali"}, {"branch_id", 2}}), QStringLiteral("Mall"), {}},
        {"login with two branches",
         onboardingMap({{"branch_id", 1},
                        {"login", onboardingMap({{"email", "a@b.c"}, {"branch_ids", json::array{1, 2}}, {"role", role}})}}),
         QStringLiteral("a@b.c") + dot() + QStringLiteral("Main") + dot() + QStringLiteral("Mall"), QStringLiteral("Cashier")},
        {"an unknown branch adds nothing",
         onboardingMap({{"login", onboardingMap({{"email", "a@b.c"}, {"branch_ids", json::array{9, "2"}}})}}),
         QStringLiteral("a@b.c") + dot() + QStringLiteral("Mall"), {}},
        {"a login without branch_ids falls back to branch_id",
         onboardingMap({{"branch_id", 1}, {"login", onboardingMap({{"email", ""}})}}), QStringLiteral("Main"), {}},
        {"nothing at all", {}, {}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(personLine(c.person, branches), c.line) << c.what;
        EXPECT_EQ(personRole(c.person), c.role) << c.what;
    }

    // Only a boolean true removes a role: "Cashier" with the text "true" stays, and so does
    // "Stock" without the flag. Two of the three remain, in their order.
    const json::array roles{onboardingMap({{"name", "Owner"}, {"is_owner", true}}),
                            onboardingMap({{"name", "Cashier"}, {"is_owner", "true"}}),
                            onboardingMap({{"name", "Stock"}})};
    const QList<json::object> kept = withoutOwnerRoles(roles);
    // Stops here on a wrong count, so kept[0] below is not read from an empty list.
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(Json::text(kept[0], "name"), QStringLiteral("Cashier"));
}
