/*
 * Drives the roles grid, the role editor and the create-role flow, and checks each both on screen
 * and in what reaches the fake server. The grid and editor cases put a bare widget into the
 * fixture's layout and build its input from the reply to /roles. The flow case needs routes to
 * open and leave, so it starts the whole program signed in and works through its router. Saves and
 * deletes finish while the event loop runs, so the cases wait for the request or for a flag before
 * they look at results.
 */
#include "features/finance/ui/finance_fixture.h"
#include "app/router/app_router.h"
#include "app/tavlino_app.h"
#include "core/l10n/locale_cubit.h"
#include "core/storage/local_db.h"
#include "features/staff/ui/staff_page.h"
#include "support/app_root_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class StaffScreensTest : public FinanceUiTest
{
protected:
    json::object rolesReply() { return TestSupport::await(services->api->get(QStringLiteral("/roles"))); }

    // Strips the left-to-right and right-to-left marks (U+200E, U+200F), which are invisible but
    // would make an equal-looking text compare unequal. A card without such a label gives an empty
    // string, so the comparison fails instead of crashing.
    static QString labelOf(QWidget *card, const char *name)
    {
        auto *label = card->findChild<QLabel *>(name);
        return label ? label->text().remove(QChar(0x200E)).remove(QChar(0x200F)) : QString();
    }
};

// The signed-in program, for the flows that open the role editor over a screen.
class RoleFlowTest : public AppRootTest
{
protected:
    void start()
    {
        // Stored before the app is made, so that it starts in English and the texts the cases
        // compare are the English ones.
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
        window = TestUi::window(TestUi::english(), {1280, 900});
        // A layout built with the window as its parent installs itself there, which is why
        // window->layout() is valid from the next line on.
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get(), ShellFactory());
        window->layout()->addWidget(app);
        window->show();
        TestSupport::await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(reaches("/home"));
        TestUi::settle();
    }

    // Polls for up to five seconds and returns null if no editor turns up, so callers assert on
    // the result. The wait's own answer is dropped because the pointer already tells it.
    RoleEditor *editorShown()
    {
        RoleEditor *editor = nullptr;
        (void)QTest::qWaitFor([&] {
            // Asked again on each poll, since the route may change in between. The editor may be
            // the page itself or sit somewhere inside it.
            QWidget *page = app->router().currentPage();
            editor = page ? qobject_cast<RoleEditor *>(page) : nullptr;
            if (!editor && page)
                editor = page->findChild<RoleEditor *>();
            return editor != nullptr;
        }, 5000);
        return editor;
    }
};

} // namespace

TEST_F(StaffScreensTest, TheGridCountsPermissionsAndTheOwnerCardHasNoTap)
{
    auto *grid = new RolesGrid(*services->api);
    layout->addWidget(grid);
    // One card is not enough to go on, because the "New role" card alone would make one.
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->reply().has_value() && grid->cards().size() > 1; }, 5000));
    TestUi::settle();
    const QList<QWidget *> cards = grid->cards();
    ASSERT_EQ(cards.size(), 5) << "New role and the four seeded roles";
    EXPECT_EQ(labelOf(cards[0], "roleTitle"), "New role");
    // Taken from the same reply the grid shows, so the expected texts follow the catalogue when
    // permissions are added to it.
    const int total = RoleRules::total(RoleRules::catalogue(*grid->reply()));
    // One arg() fills both places, as it replaces each occurrence of %1: a total of 30 gives "30 /
    // 30 Permissions".
    EXPECT_EQ(labelOf(cards[1], "roleSubtitle"), QStringLiteral("%1 / %1 Permissions").arg(total));
    EXPECT_EQ(labelOf(cards[1], "roleFooter"), "1 users");
    EXPECT_EQ(labelOf(cards[3], "roleSubtitle"), QStringLiteral("7 / %1 Permissions").arg(total));
    EXPECT_EQ(cards[1]->cursor().shape(), Qt::ArrowCursor) << "the owner role opens nothing";
    EXPECT_EQ(cards[3]->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(StaffScreensTest, TheEditorTicksGroupsAndSendsKeysInTheirOrder)
{
    const json::object reply = rolesReply();
    json::object role = RoleRules::roles(reply).at(2); // the cashier
    json::array keys = role.at("permissions").as_array();
    // Added only to this local copy of the role. The catalogue does not list it, so no tick box
    // stands for it and only the editor's own list of keys can carry it through to the save.
    keys.push_back("legacy.key");
    role["permissions"] = keys;
    auto *editor = new RoleEditor(*services->api, {role, RoleRules::catalogue(reply)});
    layout->addWidget(editor);
    TestUi::settle();
    const QList<QCheckBox *> &groups = editor->groupBoxes();
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups[0]->checkState(), Qt::PartiallyChecked) << "the cashier sells and views only";
    // From partly ticked, a click fills the whole group; the next one empties it. That takes out
    // sales.view and sales.create, so the single tick afterwards adds sales.view as a new key.
    QTest::mouseClick(groups[0], Qt::LeftButton);
    EXPECT_EQ(groups[0]->checkState(), Qt::Checked);
    QTest::mouseClick(groups[0], Qt::LeftButton);
    EXPECT_EQ(groups[0]->checkState(), Qt::Unchecked);
    editor->itemBox("sales.view")->click();
    EXPECT_EQ(groups[0]->checkState(), Qt::PartiallyChecked);

    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // The click only starts the save; the request arrives while this wait runs the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->requestsTo("PUT", "/roles/3").isEmpty(); }, 5000));
    const json::object body = server->requestsTo("PUT", "/roles/3").first().jsonObject();
    const QStringList sent = [&] {
        QStringList out;
        for (const json::value &key : body.at("permissions").as_array())
            out << Json::text(key);
        return out;
    }();
    EXPECT_TRUE(sent.contains("legacy.key")) << "a key no group lists is kept";
    // legacy.key was at the end of the list when the editor opened. sales.view was removed with
    // its group and added again later, so it now comes after legacy.key.
    EXPECT_EQ(sent.last(), "sales.view") << "a key ticked again goes last";
    EXPECT_FALSE(sent.contains("sales.create"));
}

TEST_F(StaffScreensTest, TickBoxesWrapAt280PxOnAWideScreenAndSpanTheCardOnANarrowOne)
{
    const json::object reply = rolesReply();
    struct Case
    {
        int width;
        bool wide;
    };
    // The widths lie on both sides of the switch: 760 still wraps at 280 px, 640 gives each box
    // the full width.
    for (const Case c : {Case{1280, true}, Case{760, true}, Case{640, false}}) {
        SCOPED_TRACE(c.width);
        show(TestUi::english(), {c.width, 768});
        auto *editor = new RoleEditor(*services->api, {std::nullopt, RoleRules::catalogue(reply)});
        layout->addWidget(editor);
        TestUi::settle();
        QCheckBox *first = editor->itemBox(QStringLiteral("sales.view"));
        ASSERT_TRUE(first);
        QWidget *items = first->parentWidget();
        // Direct children only, so the boxes compared are those laid out side by side in this one
        // card.
        const QList<QCheckBox *> boxes = items->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly);
        ASSERT_GT(boxes.size(), 2);
        int onFirstLine = 0;
        for (QCheckBox *box : boxes) {
            EXPECT_EQ(box->width(), c.wide ? 280 : items->width()) << box->objectName().toStdString();
            EXPECT_TRUE(items->rect().contains(box->geometry())) << box->objectName().toStdString() << " inside its card";
            // Adds one for each box that has the same top edge as the first.
            onFirstLine += box->y() == boxes.first()->y();
        }
        if (c.wide) {
            // n boxes with 4 px gaps need n * 280 + (n - 1) * 4 px, so n is at most (width + 4) /
            // 284, rounded down. A width of 1000 gives 3: three boxes take 848 px, four would take
            // 1132. The minimum covers a group with fewer boxes than would fit.
            EXPECT_EQ(onFirstLine, std::min(int(boxes.size()), (items->width() + 4) / (280 + 4))) << "as many as fit on a line";
        }
    }
}

TEST_F(StaffScreensTest, AnEmptyNameStopsTheSave)
{
    // Without a role the editor makes a new one, so a save that got through would show up as a
    // POST to /roles.
    auto *editor = new RoleEditor(*services->api, {std::nullopt, RoleRules::catalogue(rolesReply())});
    layout->addWidget(editor);
    TestUi::settle();
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([editor] { return !editor->saveButton()->isBusy(); }, 5000));
    EXPECT_EQ(editor->nameField()->errorText().value_or(QString()), "Required");
    EXPECT_TRUE(server->requestsTo("POST", "/roles").isEmpty());
}

TEST_F(StaffScreensTest, DeletingARoleAsksFirstAndARoleStillHeldStays)
{
    // Put into the server's state before the roles are fetched, so the reply below already carries
    // it.
    server->state().append("roles", json::object{{"id", 50}, {"name", "Temp"}, {"key", "custom_50"},
                                                 {"description", ""}, {"permissions", json::array{"sales.view"}}});
    const json::object reply = rolesReply();
    const auto roleWithId = [&](qint64 id) {
        for (const json::object &role : RoleRules::roles(reply))
            if (Json::integer(role, "id") == id)
                return role;
        ADD_FAILURE() << "no role " << id;
        return json::object();
    };
    struct Case
    {
        const char *name;
        qint64 role;
        bool confirm;
        bool gone;
        bool error;
    };
    // The order matters: the cancelled case must leave role 50 in place for the last case to
    // delete. Role 3 is confirmed too, but the service refuses it, so the request is sent, the row
    // stays and an error toast appears.
    const Case cases[] = {
        {"cancelled", 50, false, false, false},
        {"held by a user", 3, true, false, true},
        {"confirmed", 50, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRequests();
        // Toasts of an earlier case may still be counted, so only the increase is compared.
        const qsizetype errors = toasts(ToastKind::error).size();
        auto *editor = new RoleEditor(*services->api, {roleWithId(c.role), RoleRules::catalogue(reply)});
        layout->addWidget(editor);
        TestUi::settle();
        auto *remove = editor->findChild<QToolButton *>("deleteRole");
        ASSERT_TRUE(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        OverlayRoute *question = top();
        ASSERT_TRUE(question);
        // Answers the question in place of its buttons: true confirms, false cancels.
        question->pop(c.confirm);
        const QString path = QStringLiteral("/roles/%1").arg(c.role);
        if (c.confirm) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !server->requestsTo("DELETE", path).isEmpty(); }, 5000));
        }
        // Leaves time for the answer to a delete, and for a request that should not have been
        // sent. Without it the cancelled case could pass before anything had a chance to happen.
        QTest::qWait(100);
        TestUi::settle();
        EXPECT_EQ(server->requestsTo("DELETE", path).size(), c.confirm ? 1 : 0);
        EXPECT_EQ(server->state().find("roles", c.role) == nullptr, c.gone);
        EXPECT_EQ(toasts(ToastKind::error).size(), errors + (c.error ? 1 : 0));
        delete editor;
        TestUi::settle();
    }
}

TEST_F(RoleFlowTest, CreateRoleReportsTheRoleTheEditorSavedAndNothingWhenLeft)
{
    start();
    app->router().go(QStringLiteral("/staff"));
    TestUi::settle();
    QWidget *from = app->router().currentPage();
    ASSERT_TRUE(from);
    const qsizetype rolesBefore = server->state().rows("roles").size();

    // Left without saving: nothing made, nothing reported.
    bool done = false;
    std::optional<json::object> made;
    // Clears both results first, so that the second run cannot pass on what the first one left.
    const auto create = [&] {
        done = false;
        made.reset();
        // The pointers are parameters and not captures: parameters are copied into the coroutine's
        // frame, while captures would die with this temporary lambda at the first suspension. The
        // task runs on by itself, so `done` and `made` must outlive it.
        [](QWidget *context, bool *done, std::optional<json::object> *made) -> QCoro::Task<> {
            *made = co_await RoleFlow::createRole(context);
            *done = true;
        }(from, &done, &made);
    };
    create();
    ASSERT_TRUE(editorShown());
    EXPECT_EQ(location(), "/role-editor");
    EXPECT_TRUE(app->router().back());
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_FALSE(made.has_value());
    EXPECT_EQ(server->state().rows("roles").size(), rolesBefore);

    // Saved: the role the service made, with what was ticked, and the screen back under it.
    create();
    RoleEditor *editor = editorShown();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor->nameField()->lineEdit(), QStringLiteral("Night shift"));
    ASSERT_TRUE(editor->itemBox(QStringLiteral("sales.view")));
    editor->itemBox(QStringLiteral("sales.view"))->click();
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(Json::text(*made, "name"), "Night shift");
    const std::optional<qint64> id = Json::intOpt(*made, "id");
    ASSERT_TRUE(id);
    const json::object *stored = server->state().find("roles", *id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(Json::text(*stored, "name"), "Night shift");
    bool ticked = false;
    for (const json::value &key : stored->at("permissions").as_array())
        ticked = ticked || Json::text(key) == QStringLiteral("sales.view");
    EXPECT_TRUE(ticked);
    // Exactly one more than at the start: leaving the editor made no role and saving made one.
    EXPECT_EQ(server->state().rows("roles").size(), rolesBefore + 1);
    EXPECT_EQ(location(), "/staff");
}
