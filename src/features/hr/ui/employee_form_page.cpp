/*
 * Shows one employee's form and sends it to the service. The draft m_d holds the answers: inputs
 * write each edit into it, refresh() copies it back onto the dropdowns and chips, and save() turns
 * it into the request. The constructor starts the draft at once unless it was given an id alone,
 * in which case load() fetches the employee first. build() needs the draft, so it waits for
 * m_ready and for the page to be shown, and a language change runs it again. Network steps and
 * dialogs are coroutines that check the page is still open before touching it again.
 */
#include "features/hr/ui/employee_form_page.h"

#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/validators.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/error_state.h"
#include "core/widgets/field_row.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/script_name.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/section_card.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/widget_column.h"
#include "features/hr/texts.h"
#include "features/hr/ui/hr_labels.h"
#include "features/settings/ui/store/branch_form.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kEmployeeFormWidth = 820;
// The extra entry of a picker ("New branch", "New role"); no record has this id.
constexpr qint64 kEmployeeFormAddItem = -1;

// The label is returned without a parent; the layout it is put into takes ownership.
QLabel *employeeFormNote(const QString &text)
{
    auto *note = new QLabel(text);
    note->setWordWrap(true);
    note->setFont(AppText::font(12));
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, AppColors::muted);
    note->setPalette(palette);
    return note;
}

QLabel *employeeFormTitle(const QString &text)
{
    auto *title = new QLabel(text);
    title->setFont(AppText::font(14, QFont::Bold));
    return title;
}

// Carries the reserved id -1, which pickBranch() and pickRole() take as a request to create a
// record and do not store in the draft.
AppDropdown::Item addItem(const QString &label)
{
    return {label, kEmployeeFormAddItem, AppIcons::add, true};
}

// The branch picker's entries: the signed-in user's branches, and "New branch" for those who may add one.
QList<AppDropdown::Item> employeeFormBranchItems(const Session &session, const HrTexts &texts)
{
    QList<AppDropdown::Item> items;
    for (const json::object &branch : session.branches())
        items.append({Json::text(branch, "name"), Json::intOpt(branch, "id")});
    if (session.can(QStringLiteral("branches.manage")))
        items.append(addItem(texts.newBranch()));
    return items;
}

} // namespace

EmployeeFormPage::EmployeeFormPage(ApiClient &api, SessionCubit &session, Params params, QWidget *parent)
    : QWidget(parent), Retranslatable(this), m_api(api), m_session(session), m_params(std::move(params))
{
    ScriptName::set(this, QStringLiteral("employeeFormPage"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    // Without a session an empty Session stands in, so the permission checks below still have an
    // object to ask.
    const Session now = m_session.session().value_or(Session());
    // A map that was handed over wins over the id. With the id alone there is no draft yet, so a
    // loading view fills the page and m_ready stays false until load() succeeds.
    if (!m_params.employee && m_params.employeeId) {
        m_content = new LoadingView;
        m_root->addWidget(m_content);
        // The page and the id are passed as parameters, not captured: a coroutine copies its
        // parameters into its own frame, while the captures would die with this temporary lambda
        // at the end of the statement.
        Uncaught::detach([](QPointer<EmployeeFormPage> page, qint64 id) -> QCoro::Task<> {
            if (page)
                co_await page->load(id);
        }(this, *m_params.employeeId));
        return;
    }
    // The draft comes first because canLogin() judges it, and m_ready may be set only when both
    // are in place: it is what lets showEvent() build.
    m_d = EmployeeForm::start(m_params.employee, m_params.loginDefault, now);
    m_canLogin = EmployeeForm::canLogin(m_d, now);
    m_ready = true;
    if (m_canLogin)
        Uncaught::detach([](QPointer<EmployeeFormPage> page) -> QCoro::Task<> {
            // The role list is needed only for the login card, so users without that card cause no
            // request. The reply may arrive before or after the first build; refresh() copes with
            // both.
            if (page)
                co_await page->loadRoles();
        }(this));
}

// m_built keeps a later show, such as a return to this page, from replacing the form.
void EmployeeFormPage::showEvent(QShowEvent *event)
{
    // Built once shown, in the language of the window it joined.
    if (m_ready && !m_built)
        build();
    QWidget::showEvent(event);
}

// Before the first build there is nothing to translate, as build() reads the language itself when
// it runs.
void EmployeeFormPage::retranslate()
{
    if (m_built)
        build();
}

QCoro::Task<> EmployeeFormPage::load(qint64 id)
{
    // Taken before the first suspension: afterwards the page may have been destroyed, and this
    // pointer is then null where `this` would dangle.
    QPointer<EmployeeFormPage> self(this);
    std::exception_ptr failure;
    json::object employee;
    try {
        QCoro::Task<json::object> asking = m_api.get(QStringLiteral("/employees/%1").arg(id));
        const json::object reply = co_await std::move(asking);
        const json::object data = asMap(Json::find(reply, "data"));
        employee = asMap(Json::find(data, "employee"));
    } catch (...) {
        // The exception is kept, not handled here, so that success and failure pass the same
        // closed-page check below before any member is used.
        failure = std::current_exception();
    }
    if (Layers::isClosed(self))
        co_return;
    // A reply without an employee map counts as a failure too. Going on with an empty map would
    // start the draft of a new employee in place of an edit.
    if (failure || employee.empty()) {
        showError(failure, id);
        co_return;
    }
    // From here on the page is in the same state as one that was opened with a map.
    m_params.employee = employee;
    const Session now = m_session.session().value_or(Session());
    m_d = EmployeeForm::start(employee, m_params.loginDefault, now);
    m_canLogin = EmployeeForm::canLogin(m_d, now);
    m_ready = true;
    // If the page is hidden at this moment, m_ready makes the next showEvent() build the form
    // instead.
    if (isVisible())
        build();
    if (m_canLogin)
        co_await loadRoles();
}

// Puts an error view in place of the current content, with a retry that runs load() again for the
// same id.
void EmployeeFormPage::showError(std::exception_ptr error, qint64 id)
{
    // The error is null when the request succeeded but brought no employee, and the view still
    // needs an exception to show.
    if (!error)
        error = std::make_exception_ptr(std::runtime_error("no employee"));
    auto *view = new ErrorState(error, [this, id] {
        Uncaught::detach([](QPointer<EmployeeFormPage> page, qint64 employeeId) -> QCoro::Task<> {
            if (page)
                co_await page->load(employeeId);
        }(this, id));
    });
    const HrTexts texts(l10nOf(this));
    auto *frame = new PageScaffold({.title = texts.employees(), .body = view});
    if (m_content) {
        m_root->removeWidget(m_content);
        // Removing a widget from the layout does not destroy it. Deletion is left to the event
        // loop, so a view that is still handling an event is not destroyed under its own code.
        m_content->deleteLater();
    }
    m_content = frame;
    m_root->addWidget(frame);
}

// Fetches the roles and puts them into the picker. pickRole() runs it again after a role was made.
QCoro::Task<> EmployeeFormPage::loadRoles()
{
    QPointer<EmployeeFormPage> self(this);
    QList<json::object> roles;
    try {
        QCoro::Task<json::object> asking = m_api.get(QStringLiteral("/roles"));
        roles = EmployeeForm::offeredRoles(co_await std::move(asking));
    } catch (...) {
        // Without the list the picker stays empty and the save asks for a role.
        co_return;
    }
    if (Layers::isClosed(self))
        co_return;
    m_roles = roles;
    // A role already in the draft is kept; the first offered role is a default for an empty choice
    // only. With roles 2 and 5 and no choice the draft gets 2, while a draft holding 5 stays at 5.
    if (!m_d.roleId && !m_roles.isEmpty())
        m_d.roleId = Json::intOpt(m_roles.first(), "id");
    // Does no harm when the form is not built yet: the widget pointers are null and the chip lists
    // empty, and build() ends with its own refresh().
    refresh();
}

QList<json::object> EmployeeFormPage::branchList() const
{
    return m_session.session().value_or(Session()).branches();
}

// Empties the holder and fills it again from the session's branches. The new chips carry no
// selection or enabled state yet, so callers run refresh() afterwards.
void EmployeeFormPage::fillAllowedBranches()
{
    if (!m_allowed)
        return;
    QLayout *column = m_allowed->layout();
    // takeAt() hands the layout item to the caller, who must delete it. The widget inside is
    // separate: it is hidden at once, because deleteLater() alone would leave it on screen until
    // the event loop runs.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // The list holds plain pointers to the chips just discarded, so it must be emptied together
    // with them or refresh() would use deleted widgets.
    m_branchChips.clear();
    m_branchNote = nullptr;
    const QList<json::object> branches = branchList();
    // One branch leaves nothing to choose between.
    m_allowed->setVisible(branches.size() > 1);
    if (branches.size() <= 1)
        return;
    const HrTexts texts(l10nOf(this));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6, 6);
    for (const json::object &branch : branches) {
        const qint64 id = Json::integer(branch, "id");
        auto *chip = new ChoiceChip(Json::text(branch, "name"));
        ScriptName::set(chip, QStringLiteral("allowedBranch:%1").arg(id));
        connect(chip, &ChoiceChip::clicked, this, [this, chip, id] {
            // The click changes the draft, and refresh() then sets the chip from it. A chip that
            // is selected when clicked passes false, which asks for its branch to be taken out.
            EmployeeForm::toggleAllowedBranch(m_d, id, !chip->isSelected());
            refresh();
        });
        flow->addWidget(chip);
        m_branchChips.append({id, chip});
    }
    m_branchNote = employeeFormNote(texts.allowedBranchesNote());
    column->addWidget(widgetColumn({employeeFormTitle(texts.allowedBranches()), chips, m_branchNote}, 6));
}

// Makes the whole form anew from the draft and swaps it for the current content. It may run many
// times, so whatever must survive a rebuild has to be in m_d or another member, not in a widget.
void EmployeeFormPage::build()
{
    const HrTexts texts(l10nOf(this));
    const Validators validators(l10nOf(this));
    const Session now = m_session.session().value_or(Session());

    // Personal & job.
    const auto textField = [this](const QString &key, AppField::Params params) {
        // The key has three uses: it finds the starting text in the draft, receives each edit, and
        // names the field for scripts, so "phone" becomes employee_phone. The key is captured by
        // value because the callback outlives this call.
        params.text = m_d.c.value(key);
        params.onChanged = [this, key](const QString &text) { m_d.c[key] = text; };
        auto *field = new AppField(std::move(params));
        ScriptName::set(field, QStringLiteral("employee_") + key);
        return field;
    };
    // The text is trimmed for the check, so a name of blanks counts as missing.
    m_name = textField(QStringLiteral("name"), {.label = texts.name(), .validator = [texts](const QString &text) -> std::optional<QString> {
                                                    if (text.trimmed().isEmpty())
                                                        return texts.required();
                                                    return std::nullopt;
                                                }});
    m_phone = textField(QStringLiteral("phone"), {.label = texts.mobile(),
                                                  .validator = [validators](const QString &text) { return validators.phone(text, true); },
                                                  .keyboardType = AppField::KeyboardType::phone});
    // These three have no validator and save() does not ask them, so local pointers are enough;
    // their text reaches the draft through onChanged.
    AppField *job = textField(QStringLiteral("job_title"), {.label = texts.jobTitle()});
    AppField *nationalId = textField(QStringLiteral("national_id"), {.label = texts.nationalId(), .number = true, .decimal = false});
    AppField *hired = textField(QStringLiteral("hired_at"), {.label = texts.hiredOn() + QStringLiteral(" (YYYY-MM-DD)")});

    m_branch = new AppDropdown({.label = texts.branch(), .items = employeeFormBranchItems(now, texts), .selected = m_d.branch,
                                .onChanged = [this](const AppDropdown::Value &value) {
                                    // Choosing an entry may open a dialog, so the choice is
                                    // handled in a coroutine that runs detached from this
                                    // callback.
                                    Uncaught::detach(pickBranch(value));
                                }});
    ScriptName::set(m_branch, QStringLiteral("employeeBranch"));

    // Its own holder, so a branch made from the picker gets its chip without a new form.
    m_allowed = new QWidget;
    auto *allowedColumn = new QVBoxLayout(m_allowed);
    allowedColumn->setContentsMargins(0, 0, 0, 0);
    // The layout is installed first because fillAllowedBranches() reaches it through m_allowed.
    fillAllowedBranches();
    auto *active = new SwitchRow(texts.activeBlocksLogin());
    ScriptName::set(active, QStringLiteral("employeeActive"));
    active->setChecked(m_d.active);
    connect(active, &SwitchRow::toggled, this, [this](bool on) { m_d.active = on; });

    auto *personal = new SectionCard(texts.personalJob(),
                                     widgetColumn({new FieldRow({m_name, m_phone}), new FieldRow({job, nationalId}),
                                                         new FieldRow({hired, m_branch}), m_allowed, active}));

    // Login account.
    SectionCard *loginCard = nullptr;
    // Without this right the login widgets are not made at all; refresh() and save() therefore
    // test each pointer before use.
    if (m_canLogin) {
        m_loginSwitch = new SwitchRow(texts.canSignIn(), texts.canSignInNote());
        ScriptName::set(m_loginSwitch, QStringLiteral("employeeLogin"));
        m_loginSwitch->setChecked(m_d.login);
        // refresh() must follow, since the switch also decides whether the login fields are
        // visible, the branch chips are enabled and the branch note is shown.
        connect(m_loginSwitch, &SwitchRow::toggled, this, [this](bool on) {
            m_d.login = on;
            refresh();
        });
        // An existing login has a fixed address: the field is disabled and needs no validator, and
        // no password field is made. A new login gets a checked address and an optional password.
        const bool existing = m_d.existingLogin.has_value();
        m_email = new AppField({.label = texts.email(),
                                .text = m_d.email,
                                .validator = existing ? AppField::Validator{}
                                                      : [validators](const QString &text) { return validators.email(text); },
                                .onChanged = [this](const QString &text) { m_d.email = text; },
                                .helper = existing ? std::optional<QString>(texts.emailFixed()) : std::nullopt,
                                .enabled = !existing,
                                .keyboardType = AppField::KeyboardType::email});
        ScriptName::set(m_email, QStringLiteral("employeeEmail"));
        if (!existing) {
            m_password = new AppField({.label = texts.password() + QStringLiteral(" (") + texts.optional() + u')',
                                       .onChanged = [this](const QString &text) { m_d.password = text; },
                                       .obscure = true,
                                       .helper = texts.passwordNote()});
            ScriptName::set(m_password, QStringLiteral("employeePassword"));
        }
        // Made without entries, because the roles may still be loading; refresh() supplies the
        // entries and the selected value.
        m_role = new AppDropdown({.label = texts.roles(),
                                  .onChanged = [this](const AppDropdown::Value &value) { Uncaught::detach(pickRole(value)); },
                                  .validator = [this, texts](const AppDropdown::Value &) -> std::optional<QString> {
                                      const bool known = std::any_of(m_roles.begin(), m_roles.end(), [this](const json::object &r) {
                                          return Json::intOpt(r, "id") == m_d.roleId;
                                      });
                                      // The check goes by the draft's role and the loaded list,
                                      // not by the value passed in. An empty list, or a role that
                                      // is not offered, is therefore reported as a missing choice.
                                      if (!known)
                                          return texts.required();
                                      return std::nullopt;
                                  }});
        ScriptName::set(m_role, QStringLiteral("employeeRole"));
        // One holder for all login inputs lets refresh() hide or show them together, while the
        // switch stays outside it and remains reachable.
        m_loginFields = widgetColumn({m_email, m_password, m_role});
        loginCard = new SectionCard(texts.loginAccount(), widgetColumn({m_loginSwitch, m_loginFields}));
        loginCard->setObjectName(QStringLiteral("loginCard"));
    }

    // Salary.
    auto *salaryType = new SegmentedChoice({{QStringLiteral("monthly"), texts.monthly()}, {QStringLiteral("daily"), texts.daily()}},
                                           m_d.salaryType);
    ScriptName::set(salaryType, QStringLiteral("employeeSalaryType"));
    connect(salaryType, &SegmentedChoice::chosen, this, [this](const QString &value) { m_d.salaryType = value; });
    m_salary = textField(QStringLiteral("base_salary"),
                         {.label = texts.salary(),
                          .validator = [validators](const QString &text) { return validators.number(text); },
                          .number = true,
                          .decimals = 2});
    auto *salary = new SectionCard(texts.salary(), widgetColumn({salaryType, m_salary}));

    // Attendance.
    const auto timeField = [texts](const QString &label, const QString &text, std::function<void(const QString &)> changed) {
        // The shift times are separate members of the draft, not keyed texts, so textField() does
        // not fit and each caller supplies its own setter. Here the check is only for missing
        // text; blanks count as missing.
        return new AppField({.label = label + QStringLiteral(" (HH:MM)"),
                             .text = text,
                             .validator = [texts](const QString &typed) -> std::optional<QString> {
                                 if (typed.trimmed().isEmpty())
                                     return texts.required();
                                 return std::nullopt;
                             },
                             .onChanged = std::move(changed)});
    };
    m_start = timeField(texts.shiftStarts(), m_d.start, [this](const QString &text) { m_d.start = text; });
    ScriptName::set(m_start, QStringLiteral("employeeShiftStart"));
    m_end = timeField(texts.shiftEnds(), m_d.end, [this](const QString &text) { m_d.end = text; });
    ScriptName::set(m_end, QStringLiteral("employeeShiftEnd"));
    AppField *grace = textField(QStringLiteral("grace_minutes"), {.label = texts.graceMinutes(), .number = true, .decimal = false});
    auto *days = new QWidget;
    auto *dayFlow = new FlowLayout(days, 6, 6);
    // The chips of the previous build go away with the old frame, so their plain pointers must not
    // stay in the list.
    m_dayChips.clear();
    const QStringList names = HrLabels::weekDays(l10nOf(this));
    // The index in the list of names is the day's number, in the draft and in m_dayChips alike.
    // Chips must be appended in this order, or refresh() would mark the wrong day.
    for (int day = 0; day < names.size(); ++day) {
        auto *chip = new ChoiceChip(names[day]);
        chip->setObjectName(QStringLiteral("offDay:%1").arg(day));
        connect(chip, &ChoiceChip::clicked, this, [this, chip, day] {
            EmployeeForm::toggleOffDay(m_d, day, !chip->isSelected());
            refresh();
        });
        dayFlow->addWidget(chip);
        m_dayChips.append(chip);
    }
    auto *attendance = new SectionCard(
        texts.attendance(),
        widgetColumn({new FieldRow({m_start, m_end}), grace, employeeFormTitle(texts.daysOff()), days}));

    auto *column = widgetColumn({personal, loginCard, salary, attendance}, 16);
    column->layout()->setContentsMargins(16, 16, 16, 24);
    // The stretch takes the spare height, so on a tall window the cards keep to the top. The cast
    // relies on widgetColumn() laying out its widget with a QVBoxLayout.
    qobject_cast<QVBoxLayout *>(column->layout())->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the width of the viewport, so the form reflows and scrolls vertically
    // instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(column);
    ScrollBars::slim(scroll);

    auto *saveButton = new AsyncButton({.label = texts.save(), .onPressed = [this] { return save(); }, .icon = AppIcons::save});
    ScriptName::set(saveButton, QStringLiteral("employeeSave"));
    // An employee with an id is an edit and shows the stored name; it does not change while a new
    // name is typed.
    const QString title = EmployeeForm::hasId(m_d) ? Json::text(m_d.e, "name") : texts.newEmployee();
    auto *frame = new PageScaffold({.title = title, .body = scroll, .bottomBar = saveButton, .maxWidth = kEmployeeFormWidth});
    // The content replaced here may be the loading view, an error or the form in the former
    // language. The new one is complete by now, so the old one can go.
    if (m_content) {
        m_root->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = frame;
    m_root->addWidget(frame);
    m_built = true;
    // Must come last: it fills the role picker and sets the chips, visibility and enabled states,
    // which the code above leaves at their defaults.
    refresh();
}

// Copies the draft onto the widgets and takes nothing back from them, so it can be run after any
// change to the draft and also before the form is built.
void EmployeeFormPage::refresh()
{
    const Session now = m_session.session().value_or(Session());
    // The allowed branches belong to the login: changeable only while it is on and may be managed.
    const bool chipsEditable = now.can(QStringLiteral("users.manage")) && !EmployeeForm::ownersLogin(m_d) && m_d.login;
    for (const auto &[id, chip] : m_branchChips) {
        chip->setSelected(EmployeeForm::branchChipSelected(m_d, id));
        chip->setEnabled(chipsEditable);
    }
    // With the login off the chips are locked, and the note appears beside them.
    if (m_branchNote)
        m_branchNote->setVisible(!m_d.login);
    for (int day = 0; day < m_dayChips.size(); ++day)
        m_dayChips[day]->setSelected(m_d.off.contains(day));
    if (m_loginFields)
        m_loginFields->setVisible(m_d.login);
    if (m_role) {
        const HrTexts texts(l10nOf(this));
        QList<AppDropdown::Item> items;
        for (const json::object &role : m_roles)
            items.append({Json::text(role, "name"), Json::intOpt(role, "id")});
        if (now.can(QStringLiteral("roles.manage")))
            items.append(addItem(texts.newRole()));
        m_role->setItems(items);
        // A role that is not in the list shows as no choice, but the draft keeps it. With role 7
        // in the draft and only 2 and 5 loaded, the picker is empty and the role validator refuses
        // until one is chosen.
        const bool known = std::any_of(m_roles.begin(), m_roles.end(),
                                       [this](const json::object &r) { return Json::intOpt(r, "id") == m_d.roleId; });
        m_role->setValue(known ? m_d.roleId : std::nullopt);
    }
    if (m_branch)
        m_branch->setValue(m_d.branch);
}

// Stores a chosen branch, or opens the branch form for the extra entry and then chooses the branch
// made there.
QCoro::Task<> EmployeeFormPage::pickBranch(std::optional<qint64> value)
{
    // An empty choice differs from -1 as well, so it is stored and clears the branch.
    if (value != kEmployeeFormAddItem) {
        m_d.branch = value;
        refresh();
        co_return;
    }
    QPointer<EmployeeFormPage> self(this);
    // Until a branch is made the picker keeps showing the one chosen before.
    refresh();
    QCoro::Task<std::optional<json::object>> making = showBranchForm(this, m_api, m_session);
    const std::optional<json::object> made = co_await std::move(making);
    // A cancelled form gives no branch; the draft then stays as it was, and the picker already
    // shows it.
    if (Layers::isClosed(self) || !made)
        co_return;
    if (const std::optional<qint64> id = Json::intOpt(*made, "id"))
        m_d.branch = id;
    // The refreshed session lists the new branch: in the picker and as an allowed branch.
    if (m_branch)
        m_branch->setItems(employeeFormBranchItems(m_session.session().value_or(Session()), HrTexts(l10nOf(this))));
    // The chips have to exist before refresh(), which gives the new branch's chip its selected and
    // enabled state.
    fillAllowedBranches();
    refresh();
}

// Works as pickBranch() does, but the form for a new role comes from the callback handed over with
// the parameters.
QCoro::Task<> EmployeeFormPage::pickRole(std::optional<qint64> value)
{
    if (value != kEmployeeFormAddItem) {
        m_d.roleId = value;
        refresh();
        co_return;
    }
    QPointer<EmployeeFormPage> self(this);
    // Takes the picker off "New role" and back to the draft's role, which is also the final result
    // when there is no callback or the user cancels.
    refresh();
    if (!m_params.createRole)
        co_return;
    QCoro::Task<std::optional<json::object>> making = m_params.createRole(this);
    const std::optional<json::object> made = co_await std::move(making);
    if (Layers::isClosed(self) || !made)
        co_return;
    // The list is fetched again before the new role is chosen, because refresh() shows only a role
    // that the list contains.
    co_await loadRoles();
    if (Layers::isClosed(self))
        co_return;
    // Comes after loadRoles(), which may have put the first role into an empty draft; the role
    // just made has to win.
    if (const std::optional<qint64> id = Json::intOpt(*made, "id"))
        m_d.roleId = id;
    refresh();
}

QCoro::Task<> EmployeeFormPage::save()
{
    bool valid = true;
    // validate() stands before `valid` so that && cannot skip it. With an empty name and a bad
    // phone number both fields are checked in one press, not one after the other.
    for (AppField *field : {m_name.data(), m_phone.data(), m_salary.data(), m_start.data(), m_end.data()})
        if (field)
            valid = field->validate() && valid;
    // With the login off its fields are hidden, and an error there would block the save without
    // the user seeing why.
    if (m_canLogin && m_d.login) {
        if (m_email)
            valid = m_email->validate() && valid;
        if (m_role)
            valid = m_role->validate() && valid;
    }
    if (!valid)
        co_return;
    QPointer<EmployeeFormPage> self(this);
    // The fields are collected before the request suspends, so edits made while it is under way
    // are not part of it.
    const json::object fields = EmployeeForm::fields(m_d, m_canLogin);
    QCoro::Task<json::object> sending = m_api.multipart(EmployeeForm::savePath(m_d), fields);
    // If the request throws, the exception leaves save() here: the page stays open with the draft
    // intact, and the caller receives the error.
    const json::object reply = co_await std::move(sending);
    if (Layers::isClosed(self))
        co_return;
    toast(this, Json::text(reply, "message"));
    // Whoever opened the page receives the reply's data map as its result.
    Nav::close(this, asMap(Json::find(reply, "data")));
}
