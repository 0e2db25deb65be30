/*
 * Drives one employee form page through its widgets and checks both what the page holds and what
 * reached the fake server. A test opens the page with its own params, waits for the roles or the
 * employee to arrive, types and clicks by object name, presses save, and reads the last posted
 * form back as name and value pairs. The waits matter because that data arrives after the page is
 * built, and reading the first role before then would read an empty list. The base fixture
 * supplies the window, session and server, so what one save changes can be seen by the next step
 * of the same test.
 */
#include "core/theme/app_colors.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/lists/choice_chip.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/hr/ui/employee_form_page.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using Parts = QList<std::pair<QString, QString>>;

// The employee form in a window signed in as the demo owner, over the fake service.
class EmployeeFormTest : public FinanceUiTest
{
protected:
    EmployeeFormPage *open(EmployeeFormPage::Params params)
    {
        // Adding the page to the layout puts it in the window's widget tree, so a test must not
        // delete what it gets back.
        auto *page = new EmployeeFormPage(*services->api, *session, std::move(params));
        layout->addWidget(page);
        TestUi::settle();
        return page;
    }

    // Gives null when no descendant has that type and object name. Most steps dereference the
    // result directly and so rely on the widget existing, while the edit test uses null as proof
    // that the password field was not built.
    template<typename T>
    T *child(EmployeeFormPage *page, const char *name)
    {
        return page->findChild<T *>(QString::fromLatin1(name));
    }

    // Polls for up to 8 seconds. A role list that fails never satisfies it, so the failed-roles
    // test waits for the request instead.
    bool rolesLoaded(EmployeeFormPage *page)
    {
        return QTest::qWaitFor([page] { return !page->roles().isEmpty(); }, 8000);
    }

    // Looks at the newest POST to that path, so a test that saves twice reads the second form.
    // With no such request the list is empty.
    Parts lastParts(const QString &path)
    {
        const QList<FakeApi::Request> sent = server->requestsTo(QStringLiteral("POST"), path);
        Parts parts;
        if (!sent.isEmpty())
            for (const FakeApi::FormPart &part : sent.last().parts)
                parts.append({part.name, QString::fromUtf8(part.data)});
        return parts;
    }

    // The first part of that name wins. The marker text tells a part that was not sent from one
    // sent with an empty value.
    static QString field(const Parts &parts, const QString &name)
    {
        for (const auto &[key, value] : parts)
            if (key == name)
                return value;
        return QStringLiteral("<absent>");
    }
};

TEST_F(EmployeeFormTest, ANewEmployeeWithALoginGetsTheFirstRoleAndCanSignIn)
{
    EmployeeFormPage *page = open({});
    ASSERT_TRUE(rolesLoaded(page));
    for (const json::object &role : page->roles())
        EXPECT_FALSE(Json::flag(role, "is_owner")) << "the owner's role is never offered";
    // The draft takes the first role offered without a pick. Waiting for the roles above is what
    // makes first() valid here.
    EXPECT_EQ(page->draft().roleId, Json::intOpt(page->roles().first(), "id"));
    EXPECT_FALSE(page->draft().login) << "off from the routes";
    // The email field already exists while the login is off; it is hidden, and the switch shows
    // it.
    EXPECT_FALSE(child<QWidget>(page, "employeeEmail")->isVisible());

    type(child<AppField>(page, "employee_name"), QStringLiteral("Omar"));
    type(child<AppField>(page, "employee_base_salary"), QStringLiteral("4500"));
    QTest::mouseClick(child<SwitchRow>(page, "employeeLogin")->toggle(), Qt::LeftButton);
    TestUi::settle();
    ASSERT_TRUE(child<QWidget>(page, "employeeEmail")->isVisible());
    type(child<AppField>(page, "employeeEmail"), QStringLiteral("omar@shop.test"));
    type(child<AppField>(page, "employeePassword"), QStringLiteral("omarpass1"));
    press(child<AsyncButton>(page, "employeeSave"));

    const Parts parts = lastParts(QStringLiteral("/employees"));
    EXPECT_EQ(field(parts, "name"), QStringLiteral("Omar"));
    EXPECT_EQ(field(parts, "login[enabled]"), QStringLiteral("1"));
    EXPECT_EQ(field(parts, "login[role_id]"), Json::text(page->roles().first(), "id"));
    EXPECT_EQ(field(parts, "login[email]"), QStringLiteral("omar@shop.test"));
    // No allowed branch was chosen, so the main branch is sent as the single allowed one.
    EXPECT_EQ(field(parts, "login[branch_ids][0]"), field(parts, "branch_id"));
    // A separate client that was given no token signs in with the new email and password, which
    // proves the server made an account that works and did not just receive the parts.
    ApiClient guest(server->origin());
    EXPECT_NO_THROW(TestSupport::await(guest.post(QStringLiteral("/auth/login"),
                                                  json::value(json::object{{"email", "omar@shop.test"}, {"password", "omarpass1"}}))));
}

TEST_F(EmployeeFormTest, AFailedRoleListBlocksTheSaveWithTheLoginOn)
{
    // The fault has to be in place before the page exists, because opening the page is what asks
    // for the roles.
    server->inject(QStringLiteral("GET"), QStringLiteral("/roles"), FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("down"))));
    EmployeeFormPage *page = open({.loginDefault = true});
    // The list stays empty here, so the arrival of the request is the sign to go on; settling
    // afterwards lets the page handle the error answer.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !server->requestsTo(QStringLiteral("GET"), QStringLiteral("/roles")).isEmpty(); }, 8000));
    TestUi::settle();
    type(child<AppField>(page, "employee_name"), QStringLiteral("Omar"));
    type(child<AppField>(page, "employee_base_salary"), QStringLiteral("4500"));
    type(child<AppField>(page, "employeeEmail"), QStringLiteral("omar@shop.test"));
    press(child<AsyncButton>(page, "employeeSave"));
    EXPECT_EQ(child<AppDropdown>(page, "employeeRole")->errorText(), QStringLiteral("Required"));
    EXPECT_TRUE(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/employees")).isEmpty());

    // Turning the login off lets the employee be saved without one.
    QTest::mouseClick(child<SwitchRow>(page, "employeeLogin")->toggle(), Qt::LeftButton);
    press(child<AsyncButton>(page, "employeeSave"));
    // A new employee without a login says so with an explicit "0"; the part is not left out.
    EXPECT_EQ(field(lastParts(QStringLiteral("/employees")), "login[enabled]"), QStringLiteral("0"));
}

TEST_F(EmployeeFormTest, OpenedByIdAloneItLoadsAndEditsThatEmployee)
{
    const qint64 employeesBefore = qint64(server->state().rows("employees").size());
    EmployeeFormPage *page = open({.employeeId = 3});
    // The draft has no id until the employee has been fetched, so this is the moment from which
    // the fields hold the loaded values.
    ASSERT_TRUE(QTest::qWaitFor([page] { return EmployeeForm::hasId(page->draft()); }, 8000));
    TestUi::settle();
    AppField *name = child<AppField>(page, "employee_name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("كريم الكاشير"));
    // An existing login: its email is fixed and neither email nor password is sent.
    AppField *email = child<AppField>(page, "employeeEmail");
    ASSERT_NE(email, nullptr);
    EXPECT_FALSE(email->lineEdit()->isEnabled());
    EXPECT_EQ(child<AppField>(page, "employeePassword"), nullptr);
    ASSERT_TRUE(rolesLoaded(page));
    press(child<AsyncButton>(page, "employeeSave"));
    // Creating posts to /employees and editing posts to /employees/3. The empty first list and the
    // row count below together show that the save changed the employee and added none.
    EXPECT_TRUE(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/employees")).isEmpty()) << "no copy is made";
    const Parts parts = lastParts(QStringLiteral("/employees/3"));
    EXPECT_EQ(field(parts, "login[enabled]"), QStringLiteral("1"));
    EXPECT_EQ(field(parts, "login[email]"), QStringLiteral("<absent>"));
    EXPECT_EQ(qint64(server->state().rows("employees").size()), employeesBefore);

    // Switched off in an edit, the sign-in account is switched off on the server.
    QTest::mouseClick(child<SwitchRow>(page, "employeeLogin")->toggle(), Qt::LeftButton);
    press(child<AsyncButton>(page, "employeeSave"));
    const Parts off = lastParts(QStringLiteral("/employees/3"));
    // This is the second form posted to the same path. Had the second save sent nothing, the first
    // form would be read again and show "1".
    EXPECT_EQ(field(off, "login[enabled]"), QStringLiteral("0"));
    EXPECT_EQ(field(off, "login[role_id]"), QStringLiteral("<absent>"));
    EXPECT_FALSE(Json::flag(*server->state().find("users", 3), "is_active", true));
}

TEST_F(EmployeeFormTest, TheOwnersEmployeeHasNoLoginCard)
{
    EmployeeFormPage *page = open({.employeeId = 1});
    ASSERT_TRUE(QTest::qWaitFor([page] { return EmployeeForm::hasId(page->draft()); }, 8000));
    TestUi::settle();
    // The login card is not built at all for this employee, unlike the email field of a new one,
    // which is built and hidden.
    EXPECT_FALSE(page->canLogin());
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("loginCard")), nullptr);
    for (ChoiceChip *chip : page->findChildren<ChoiceChip *>()) {
        // The chip names end in the branch id, so they are matched by their prefix.
        if (chip->objectName().startsWith(QStringLiteral("allowedBranch:"))) {
            EXPECT_FALSE(chip->isEnabled());
        }
    }
    press(child<AsyncButton>(page, "employeeSave"));
    // Absent is not the same as "0": in the edit test above, "0" switches the sign-in account off.
    EXPECT_EQ(field(lastParts(QStringLiteral("/employees/1")), "login[enabled]"), QStringLiteral("<absent>"));
}

TEST_F(EmployeeFormTest, AFailedSaveKeepsThePageAndWhatWasTyped)
{
    EmployeeFormPage *page = open({.loginDefault = true});
    ASSERT_TRUE(rolesLoaded(page));
    type(child<AppField>(page, "employee_name"), QStringLiteral("Twin"));
    type(child<AppField>(page, "employee_base_salary"), QStringLiteral("3000"));
    type(child<AppField>(page, "employeeEmail"), QStringLiteral("cashier@tavlino.test"));
    press(child<AsyncButton>(page, "employeeSave"));
    // One request did leave, so it is the server that turned the save down and not a check in the
    // form.
    ASSERT_EQ(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/employees")).size(), 1);
    EXPECT_EQ(child<AppField>(page, "employee_name")->text(), QStringLiteral("Twin"));
    EXPECT_EQ(child<AppField>(page, "employeeEmail")->text(), QStringLiteral("cashier@tavlino.test"));
    // The fake service starts with six employees; this number has to follow if its starting data
    // changes.
    EXPECT_EQ(server->state().rows("employees").size(), 6u) << "nothing saved";
}

TEST_F(EmployeeFormTest, EachPickersAddEntryIsTealAndSemiBoldAfterAnIconOf18Px)
{
    EmployeeFormPage *page = open({});
    ASSERT_TRUE(rolesLoaded(page));
    // The role belongs to the login, so the login is turned on before its picker is examined.
    QTest::mouseClick(child<SwitchRow>(page, "employeeLogin")->toggle(), Qt::LeftButton);
    TestUi::settle();
    for (const char *name : {"employeeBranch", "employeeRole"}) {
        SCOPED_TRACE(name);
        AppDropdown *picker = child<AppDropdown>(page, name);
        ASSERT_NE(picker, nullptr);
        QComboBox *combo = picker->combo();
        const int last = combo->count() - 1;
        // At least one ordinary entry must stand before the add entry, or being last would prove
        // nothing.
        ASSERT_GT(last, 0);
        EXPECT_EQ(picker->items().at(last).value, -1) << "the add entry comes last";
        // Colour and weight are read from the item's own roles, so they belong to this entry and
        // not to the whole combo box.
        EXPECT_EQ(combo->itemData(last, Qt::ForegroundRole).value<QBrush>().color(), AppColors::brand);
        EXPECT_EQ(combo->itemData(last, Qt::FontRole).value<QFont>().weight(), QFont::DemiBold);
        EXPECT_FALSE(combo->itemIcon(last).isNull());
        EXPECT_EQ(combo->iconSize(), QSize(18, 18));
    }
}

TEST_F(EmployeeFormTest, ANewBranchMadeFromThePickerIsChosen)
{
    EmployeeFormPage *page = open({});
    AppDropdown *branch = child<AppDropdown>(page, "employeeBranch");
    ASSERT_NE(branch, nullptr);
    // The value -1 stands for the add entry: picking it opens a dialog and is not kept as the
    // branch.
    pick(branch, -1);
    OverlayRoute *dialog = top();
    ASSERT_NE(dialog, nullptr);
    type(dialog->findChild<AppField *>(QStringLiteral("branchName")), QStringLiteral("Maadi"));
    AsyncButton *save = dialog->findChild<AsyncButton *>(QStringLiteral("branchSave"));
    QTest::mouseClick(save, Qt::LeftButton);
    // An id above 2 is taken for the new branch. The draft may already hold a branch, so having a
    // value would not be enough to wait for.
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->draft().branch && *page->draft().branch > 2; }, 8000));
    TestUi::settle();
    EXPECT_EQ(branch->value(), page->draft().branch) << "the picker lists and shows the new branch";

    // The new branch is offered as an allowed branch at once, not only once the form is opened again.
    const qint64 made = *page->draft().branch;
    auto *chip = page->findChild<ChoiceChip *>(QStringLiteral("allowedBranch:%1").arg(made));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(chip->isSelected()) << "the main branch stands for the allowed ones while none is chosen";
    // Exactly one chip may carry the new id; a refresh that added chips without replacing the old
    // ones would show two.
    EXPECT_EQ(page->findChildren<ChoiceChip *>(QStringLiteral("allowedBranch:%1").arg(made)).size(), 1);

    // With the login on, the new chip takes part like the others.
    QTest::mouseClick(child<SwitchRow>(page, "employeeLogin")->toggle(), Qt::LeftButton);
    TestUi::settle();
    ASSERT_TRUE(chip->isEnabled());
    auto *first = page->findChild<ChoiceChip *>(QStringLiteral("allowedBranch:1"));
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    TestUi::settle();
    EXPECT_EQ(page->draft().branches, (QList<qint64>{made, 1}));
}

} // namespace
