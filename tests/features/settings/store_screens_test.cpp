/*
 * Drives the store settings pages through their widgets: the profile, the payment methods editor
 * and its page, and the branch list with its dialog. Tests type and press as a user would, then
 * look at the requests the fake server logged, its stored records, the session and the toasts.
 * Faults injected into the server produce refused saves, and held answers produce slow ones. The
 * branch dialog runs as a task that is awaited only after the motion clock has been moved past its
 * closing.
 */
#include "core/auth/payment_rules.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/status_chip.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/settings/data/payment_methods_model.h"
#include "features/settings/ui/store/branch_form.h"
#include "features/settings/ui/store/branches_page.h"
#include "features/settings/ui/store/payment_methods_editor.h"
#include "features/settings/ui/store/payment_methods_page.h"
#include "features/settings/ui/store/store_profile_page.h"
#include "support/fake_clock.h"
#include "support/fake_file_selector.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The store settings screens over the demo store, signed in as its owner.
class StoreScreensTest : public FinanceUiTest
{
protected:
    // Reads the server's own record, not the session's copy, and returns it by value so that a
    // test can edit the result and put it back.
    json::object storedSettings() { return server->state().recordOf("tenant").at("settings").as_object(); }

    QList<FakeApi::Request> settingsPosts() const
    {
        return server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings"));
    }

    // A successful save refreshes the session with a GET of /bootstrap, so this count tells
    // whether a refresh took place.
    int bootstraps() const { return int(server->requestsTo(QStringLiteral("GET"), QStringLiteral("/bootstrap")).size()); }

    template<typename Page>
    Page *place(Page *page)
    {
        // Adding the page to the layout makes the window its parent, so tests keep a plain pointer
        // and delete nothing.
        layout->addWidget(page);
        page->show();
        TestUi::settle();
        return page;
    }

    // The file is closed when this returns, so the bytes are on disk before a page opens the path.
    // The folder goes away with the fixture.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Returns PNG bytes of one half-transparent colour, whatever file name the caller later stores
    // them under.
    static QByteArray pngOf(QSize size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(200, 30, 30, 128));
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        return bytes;
    }

    // Shared with the page, so answers set after the page has been built still reach its file
    // picker.
    std::shared_ptr<FakeFileSelector> files = std::make_shared<FakeFileSelector>();
    QTemporaryDir m_files;
};

TEST_F(StoreScreensTest, TheProfileSendsAnEmptiedHeaderAndAPickedLogo)
{
    auto *page = place(new StoreProfilePage(*services->api, *session, files));
    EXPECT_EQ(page->field("receipt_header")->text(), "أهلاً بيكم في ركن النيل");
    EXPECT_EQ(page->field("default_tax_rate")->text(), "14");
    EXPECT_FALSE(page->switchRow("ask_supplier_ref")->isChecked());
    // The dropdown holds a position, not an amount: the choices are 0, 0.25, 0.5 and 1, so 0.25 is
    // at index 1.
    EXPECT_EQ(page->roundingDropdown()->value(), 1) << "the stored 0.25";
    // The demo store's type is final: a lock and no way to choose.
    EXPECT_TRUE(page->typeCard()->findChild<QLabel *>("typeLock"));
    EXPECT_FALSE(page->typeCard()->chooseButton());

    // A file that is not a picture is refused with a toast and nothing kept.
    files->answers = {writeFile("notes.png", "not a picture")};
    TestSupport::await(page->pickLogo());
    EXPECT_FALSE(page->pickedLogo());
    EXPECT_EQ(toasts(ToastKind::error).size(), 1);

    // The reverse case: PNG data under a .jpg name is accepted. The longer side is brought down to
    // 512, and 300 × 512 / 1200 gives a height of 128.
    files->answers = {writeFile("wide.jpg", pngOf({1200, 300}))};
    TestSupport::await(page->pickLogo());
    ASSERT_TRUE(page->pickedLogo());
    const QImage sent = QImage::fromData(*page->pickedLogo(), "PNG");
    EXPECT_EQ(sent.size(), QSize(512, 128));

    // Both fields held text or may be cleared by the user; emptied, they must be sent as empty
    // parts, since a part left out would leave the stored value as it was.
    type(page->field("receipt_header"), QString());
    type(page->field("phone"), QString());
    press(page->saveButton());
    ASSERT_EQ(settingsPosts().size(), 1);
    // Kept as a copy because settingsPosts() returns a temporary list, while the part pointers
    // taken below point into the request.
    const FakeApi::Request post = settingsPosts().last();
    ASSERT_TRUE(post.part("settings[receipt_header]"));
    EXPECT_EQ(post.part("settings[receipt_header]")->data, "");
    EXPECT_EQ(post.part("phone")->data, "");
    EXPECT_FALSE(post.part("settings[receipt_footer]")) << "never stored, left empty";
    const FakeApi::FormPart *logo = post.part("logo");
    ASSERT_TRUE(logo);
    // The upload carries a fixed name and PNG data, although the picked file was called wide.jpg.
    EXPECT_EQ(logo->fileName, "logo.png");
    EXPECT_EQ(QImage::fromData(logo->data, "PNG").size(), QSize(512, 128));

    // The empty header must show up in two places: the server's record, and the session, which
    // learns of it through the refresh. The logo address checked next also comes from the
    // refreshed session.
    EXPECT_EQ(storedSettings().at("receipt_header"), json::value(""));
    EXPECT_EQ(Json::text(session->session()->settings(), "receipt_header"), "");
    EXPECT_TRUE(Json::text(session->session()->tenant(), "logo_url").contains("/storage/logos/"));
    EXPECT_EQ(toasts(ToastKind::success), QStringList{"Saved"});
}

TEST_F(StoreScreensTest, TheProfileRefusesAnEmptyNameAndKeepsInputOnAFailure)
{
    auto *page = place(new StoreProfilePage(*services->api, *session, files));
    // Two spaces count as an empty name, so the field shows its error and nothing is sent.
    type(page->field("name"), QStringLiteral("  "));
    press(page->saveButton());
    EXPECT_EQ(page->field("name")->errorText(), "Required");
    EXPECT_TRUE(settingsPosts().isEmpty());

    type(page->field("name"), QStringLiteral("Nile Corner"));
    type(page->field("receipt_footer"), QStringLiteral("Thanks"));
    server->inject(QStringLiteral("POST"), QStringLiteral("/settings"),
                   FakeApi::Fault::answer(FakeApi::Response::error(422, QStringLiteral("The name is taken."))).times(1));
    press(page->saveButton());
    EXPECT_EQ(settingsPosts().size(), 1);
    // A refusal leaves the session alone: no refresh and no success toast, and the typed footer
    // stays in its field for another try.
    EXPECT_EQ(bootstraps(), 0);
    EXPECT_TRUE(toasts(ToastKind::success).isEmpty());
    EXPECT_EQ(toasts(ToastKind::error).size(), 1);
    EXPECT_EQ(page->field("receipt_footer")->text(), "Thanks");
    EXPECT_FALSE(settingsPosts().last().part("logo")) << "no picture picked, no file part";
}

TEST_F(StoreScreensTest, EditorCardsAddAndDelete)
{
    const QString used = QStringLiteral("m_used");
    json::object methods = storedSettings().at("payment_methods").as_object();
    // Two custom methods are written straight into the server's record, and the refresh below
    // carries them into the session the editor is built from.
    methods[Json::jstr(used)] = json::object{{"enabled", true}, {"name", "Fawry"}};
    methods["m_free"] = json::object{{"enabled", true}, {"name", "Valu"}};
    server->state().record("tenant")["settings"].as_object()["payment_methods"] = methods;
    // A payment made with the key is what makes m_used count as used; m_free has none.
    server->state().table("payments").push_back(json::object{{"id", 999}, {"method", Json::jstr(used)}, {"amount", 5}});
    TestSupport::await(session->refresh());

    auto clock = std::make_shared<FakeClock>();
    std::optional<json::object> reported;
    // The hold has to be in place before the editor is built, because the editor asks for the used
    // keys by itself.
    server->inject(QStringLiteral("GET"), QStringLiteral("/payments/used-methods"), FakeApi::Fault::hold());
    auto *editor = place(new PaymentMethodsEditor(*services->api, *session->session(), "en", clock,
                                                  [&](const json::object &map) { reported = map; }));
    // The editor reports its map without any edit being made. The five built-in methods come
    // first, then the custom ones in stored order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported.has_value(); }, 5000));
    EXPECT_EQ(jsonKeys(*reported), (QStringList{"cash", "card", "bank", "instapay", "wallet", "m_used", "m_free"}));

    // No deletion until the used keys have loaded; then only an unused method can go.
    EXPECT_FALSE(editor->card("m_free")->findChild<QToolButton *>("delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    server->releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->usedKeys().has_value(); }, 5000));
    TestUi::settle();
    QToolButton *usedDelete = editor->card("m_used")->findChild<QToolButton *>("delete");
    ASSERT_TRUE(usedDelete);
    // There are three outcomes: a used custom method shows a disabled button with the reason as
    // its tooltip, a built-in one such as card has no button at all, and an unused custom one can
    // be deleted.
    EXPECT_FALSE(usedDelete->isEnabled());
    EXPECT_EQ(usedDelete->toolTip(), "Already used: switch it off instead of deleting");
    EXPECT_FALSE(editor->card("card")->findChild<QToolButton *>("delete"));
    QToolButton *freeDelete = editor->card("m_free")->findChild<QToolButton *>("delete");
    ASSERT_TRUE(freeDelete && freeDelete->isEnabled());
    QTest::mouseClick(freeDelete, Qt::LeftButton);
    TestUi::settle();
    EXPECT_FALSE(editor->card("m_free"));
    // Deleting must also report a new map, since that map is what a page would save.
    EXPECT_FALSE(reported->contains("m_free"));

    // Cash shows its header alone, its switch fixed on.
    QWidget *cash = editor->card("cash");
    EXPECT_FALSE(cash->findChild<AppSwitch *>("switch")->isEnabled());
    EXPECT_FALSE(cash->findChild<SegmentedChoice *>("reference"));
    EXPECT_FALSE(cash->findChild<AppDropdown *>("account"));

    // Two methods added in the same millisecond get consecutive keys.
    editor->addMethod();
    editor->addMethod();
    const QString first = editor->rules().at(editor->rules().size() - 2).key;
    const QString second = editor->rules().last().key;
    // The fake clock does not move between the two calls. Past the two-character "m_" prefix the
    // key is a number in base 36, so the check compares numbers, not characters: after 1z (71)
    // comes 20 (72).
    EXPECT_EQ(second.mid(2).toLongLong(nullptr, 36), first.mid(2).toLongLong(nullptr, 36) + 1);

    // The editor's own width decides the columns.
    for (const auto &[width, columns] : {std::pair{900, 3}, std::pair{899, 2}, std::pair{560, 2}, std::pair{559, 1}}) {
        editor->setFixedWidth(width);
        TestUi::settle();
        EXPECT_EQ(editor->columns(), columns) << width;
    }
}

TEST_F(StoreScreensTest, SavedMethodsReachTheSession)
{
    auto *page = place(new PaymentMethodsPage(*services->api, *session, "en", std::make_shared<FakeClock>()));
    PaymentMethodsEditor *editor = page->editor();
    // A filled map shows that the editor has made its first report, so the page has something to
    // save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->lastMap().empty(); }, 5000));
    editor->addMethod();
    TestUi::settle();
    // A new method is appended, so its key is that of the last rule.
    const QString key = editor->rules().last().key;

    // A new method without a name blocks the save.
    press(page->saveButton());
    EXPECT_TRUE(settingsPosts().isEmpty());
    EXPECT_EQ(toasts(ToastKind::error), QStringList{"Give every new payment method a name"});

    type(editor->card(key)->findChild<AppField *>("name"), QStringLiteral("Fawry"));
    QTest::mouseClick(editor->card(key)->findChild<QToolButton *>("icon:" + key), Qt::LeftButton);
    OverlayRoute *dialog = top();
    ASSERT_TRUE(dialog);
    // A lower bound, so adding icons to the dialog does not break the test.
    EXPECT_GE(dialog->findChildren<QToolButton *>().size(), 58);
    for (QToolButton *tile : dialog->findChildren<QToolButton *>())
        EXPECT_FALSE(tile->property("chosen").toBool()) << "no stored icon, nothing highlighted";
    QTest::mouseClick(dialog->findChild<QToolButton *>("iconTile:qr"), Qt::LeftButton);
    // The choice arrives after the dialog has closed, so the motion clock is moved first and the
    // rule is then waited for.
    motion.advance(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->rules().last().rule.icon == QStringLiteral("qr"); }, 5000));
    EXPECT_EQ(Json::text(page->lastMap().at(Json::jstr(key)).as_object(), "icon"), "qr");

    // The wallet's cash box goes back to the automatic choice.
    pick(editor->card("wallet")->findChild<AppDropdown *>("account"), std::nullopt);
    press(page->saveButton());
    ASSERT_EQ(settingsPosts().size(), 1);
    EXPECT_EQ(toasts(ToastKind::success), QStringList{"Payment methods saved"});
    const json::object stored = session->session()->settings().at("payment_methods").as_object();
    EXPECT_EQ(Json::text(stored.at(Json::jstr(key)).as_object(), "name"), "Fawry");
    EXPECT_EQ(Json::text(stored.at(Json::jstr(key)).as_object(), "icon"), "qr");
    // The automatic choice is expressed by leaving account_id out. That is enough to remove the
    // old box, because the posted map replaces the stored one, and ruleFor then finds no account.
    EXPECT_FALSE(stored.at("wallet").as_object().contains("account_id"));
    EXPECT_EQ(PaymentRules::ruleFor(*session->session(), "wallet").accountId, std::nullopt);
}

TEST_F(StoreScreensTest, BranchMenusFollowPermissionsAndTheMainBranch)
{
    auto *page = place(new BranchesPage(*services->api, *session));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->branches().has_value(); }, 5000));
    TestUi::settle();
    ASSERT_TRUE(page->newBranchButton());
    // Lists the object names of a branch's menu actions in menu order; a branch without a menu
    // button gives an empty list.
    const auto entries = [&](qint64 id) {
        QStringList names;
        if (QToolButton *menu = page->menuButton(id))
            for (QAction *action : menu->menu()->actions())
                names << action->objectName();
        return names;
    };
    // Branch 1 is the main branch and lacks "delete", which branch 2 offers to the same owner.
    EXPECT_EQ(entries(1), (QStringList{"edit", "warehouse"}));
    EXPECT_EQ(entries(2), (QStringList{"edit", "warehouse", "delete"}));
    EXPECT_TRUE(page->findChild<QWidget *>("branch_1")->findChild<StatusChip *>("mainChip"));

    // The main branch's dialog offers no "Active" switch; cancelling sends nothing.
    QCoro::Task<std::optional<json::object>> dialog = showBranchForm(page, *services->api, *session, page->branches()->at(0));
    OverlayRoute *route = top();
    ASSERT_TRUE(route);
    EXPECT_FALSE(route->findChild<SwitchRow *>("branchActive"));
    EXPECT_EQ(route->findChild<AppField *>("branchCash")->text(), "12500");
    QTest::mouseClick(route->findChild<QPushButton *>("branchCancel"), Qt::LeftButton);
    // The closing runs on the motion clock, so time must be moved before the await. A cancelled
    // dialog yields no value.
    motion.advance(300);
    EXPECT_EQ(TestSupport::await(std::move(dialog)), std::nullopt);
    EXPECT_TRUE(server->requestsTo(QStringLiteral("PUT"), QStringLiteral("/branches/1")).isEmpty());
}

TEST_F(StoreScreensTest, AFailedBranchSaveKeepsTheDialogOpen)
{
    auto *page = place(new BranchesPage(*services->api, *session));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->branches().has_value(); }, 5000));
    // With no branch passed the dialog creates one, and like the main branch's dialog it has no
    // "Active" switch.
    QCoro::Task<std::optional<json::object>> dialog = showBranchForm(page, *services->api, *session);
    OverlayRoute *route = top();
    ASSERT_TRUE(route);
    EXPECT_FALSE(route->findChild<SwitchRow *>("branchActive"));
    type(route->findChild<AppField *>("branchName"), QStringLiteral("Maadi"));
    type(route->findChild<AppField *>("branchCash"), QStringLiteral("1500"));
    // The fault applies to one request, so the first press fails and the second sends the same
    // input and succeeds.
    server->inject(QStringLiteral("POST"), QStringLiteral("/branches"),
                   FakeApi::Fault::answer(FakeApi::Response::error(503, QStringLiteral("Busy."))).times(1));
    auto *save = route->findChild<AsyncButton *>("branchSave");
    press(save);
    EXPECT_EQ(toasts(ToastKind::error).size(), 1);
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1) << "the dialog stays with its input";
    EXPECT_EQ(route->findChild<AppField *>("branchName")->text(), "Maadi");

    press(save);
    motion.advance(300);
    const std::optional<json::object> created = TestSupport::await(std::move(dialog));
    ASSERT_TRUE(created);
    EXPECT_EQ(Json::text(*created, "name"), "Maadi");
    const QList<json::object> bodies = posted(QStringLiteral("/branches"));
    // The body holds these four keys only; as the form shows no "Active" switch, no such flag is
    // sent.
    EXPECT_EQ(jsonKeys(bodies.last()), (QStringList{"name", "phone", "address", "opening_cash"}));
    EXPECT_EQ(Json::num(bodies.last(), "opening_cash"), 1500);
    // Two branches from the demo store and the new one, which shows that the session was refreshed
    // after the save.
    EXPECT_EQ(session->session()->branches().size(), 3);
}

TEST_F(StoreScreensTest, AnEditSendsTheCashOnlyWhenChangedAndAFailedCashChangeRefreshesNothing)
{
    auto *page = place(new BranchesPage(*services->api, *session));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->branches().has_value(); }, 5000));
    // The list counts from zero, so index 1 is the branch with id 2 used in the paths below.
    json::object second = page->branches()->at(1);
    EXPECT_EQ(Json::num(second, "cash_balance"), 100);

    QCoro::Task<std::optional<json::object>> dialog = showBranchForm(page, *services->api, *session, second);
    OverlayRoute *route = top();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->findChild<AppField *>("branchCash")->text(), "100");
    ASSERT_TRUE(route->findChild<SwitchRow *>("branchActive"));
    type(route->findChild<AppField *>("branchCash"), QStringLiteral("150.5"));
    // Only the cash request is refused. The form sends the branch first and the cash as a second
    // request, so the branch change has already been accepted when the error arrives.
    server->inject(QStringLiteral("PUT"), QStringLiteral("/branches/:id/opening-cash"),
                   FakeApi::Fault::answer(FakeApi::Response::error(422, QStringLiteral("Money has moved."))).times(1));
    press(route->findChild<AsyncButton *>("branchSave"));
    EXPECT_EQ(server->requestsTo(QStringLiteral("PUT"), QStringLiteral("/branches/2")).size(), 1);
    const QList<FakeApi::Request> cash = server->requestsTo(QStringLiteral("PUT"), QStringLiteral("/branches/2/opening-cash"));
    ASSERT_EQ(cash.size(), 1);
    EXPECT_EQ(Json::num(cash.last().jsonObject(), "amount"), 150.5);
    // Although the first of the two requests succeeded, the session is not refreshed and the
    // dialog stays open until the whole save goes through.
    EXPECT_EQ(bootstraps(), 0);
    EXPECT_EQ(toasts(ToastKind::error), QStringList{"Money has moved."});
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1);

    // Back to the first text: only the branch goes.
    type(route->findChild<AppField *>("branchCash"), QStringLiteral("100"));
    press(route->findChild<AsyncButton *>("branchSave"));
    motion.advance(300);
    ASSERT_TRUE(TestSupport::await(std::move(dialog)));
    EXPECT_EQ(server->requestsTo(QStringLiteral("PUT"), QStringLiteral("/branches/2/opening-cash")).size(), 1);
    EXPECT_EQ(bootstraps(), 1);
}

} // namespace
