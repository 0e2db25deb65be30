/*
 * Builds the HR screen, with a tab for each area the signed-in user may see. The employees table
 * and the attendance list page through the service's records. Row buttons record a punch or open
 * the edit form, and a row press opens the profile; when these finish, a shared refresh callback
 * reloads the table. The payroll tab is made by a factory that other code registers through
 * setPayrollTab(). Because coroutines and callbacks can outlast a row or a table, they hold
 * guarded pointers and test them before use.
 */
#include "features/hr/ui/hr_page.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/lists/list_toolbar.h"
#include "core/widgets/lists/on_shown.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "core/widgets/status_chip.h"
#include "features/hr/data/hr_rules.h"
#include "features/hr/texts.h"
#include "features/hr/ui/attendance_editor.h"
#include "features/hr/ui/employee_actions.h"
#include "features/hr/ui/hr_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kHrBadgeIcon = 0xEA67;      // badge
constexpr char16_t kHrQrIcon = 0xF206;         // qr code scanner
constexpr char16_t kHrPersonAddIcon = 0xE7FE;  // person add
constexpr char16_t kHrPeopleIcon = 0xE7FB;     // people
constexpr char16_t kHrChecklistIcon = 0xE6B1;  // checklist
constexpr char16_t kHrPaymentsIcon = 0xEF63;   // payments
constexpr char16_t kHrLoginIcon = 0xEA77;      // login
constexpr char16_t kHrLogoutIcon = 0xE9BA;     // logout
constexpr char16_t kHrEditIcon = 0xE3C9;       // edit
constexpr QColor kHrAvatar = AppColors::rgb(0xECF7F6);
constexpr QColor kHrDashGrey = AppColors::rgb(0x94A3B8);
const QString kHrSeparator = QStringLiteral(" \u2022 ");

// One factory serves all pages. As a static inside a function it is created on first use, so
// registering it does not depend on the order in which globals are initialised.
HrPage::PayrollTabFactory &hrPayrollFactory()
{
    static HrPage::PayrollTabFactory factory;
    return factory;
}

// The null value belongs to the "all" chip, which stands for no particular status.
json::value hrChip(const char *value)
{
    return value ? json::value(Json::jstr(QString::fromLatin1(value))) : json::value(nullptr);
}

QWidget *hrNameCell(const json::object &row)
{
    auto *cell = new QWidget;
    // Pressing the name opens the profile, as pressing anywhere on the row does.
    ScriptName::set(cell, QStringLiteral("employee:") + Json::text(row, "id"));
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QString name = Json::text(row, "name");
    // An empty name gives an empty avatar, as left(1) of an empty text is empty. The radius of 14
    // is half the fixed size of 28, which makes the square a circle.
    auto *avatar = new QLabel(name.left(1));
    avatar->setFixedSize(28, 28);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(AppText::font(12, 700));
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px;")
                              .arg(kHrAvatar.name(), AppColors::brand.name()));
    layout->addWidget(avatar);
    auto *label = new ElidedLabel(HrText::atStart(name));
    label->setFont(AppText::font(13, 700));
    layout->addWidget(label, 1);
    return cell;
}

QWidget *hrTextCell(const json::object &row, std::string_view key)
{
    const std::optional<QString> value = Json::textOpt(row, key);
    // A missing value and an empty one look the same: both show a dash, so the cell is not blank.
    return new ElidedLabel(HrText::atStart(value && !value->isEmpty() ? *value : QStringLiteral("\u2014")));
}

// The stretch takes the rest of the cell, so the chip keeps its own width at the start edge.
QWidget *hrChipCell(QWidget *chip)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chip);
    layout->addStretch(1);
    return cell;
}

} // namespace

// build() reads the factory when it adds the tabs, so it has to be registered before that; a page
// already built keeps the tabs it has.
void HrPage::setPayrollTab(PayrollTabFactory factory)
{
    hrPayrollFactory() = std::move(factory);
}

// No children are made here: the session and the texts are looked up from the widget in build().
HrPage::HrPage(ApiClient &client, Clock *clock, QWidget *parent)
    : BuiltWhenShown(parent), m_client(client), m_clock(clock)
{
    setObjectName(QStringLiteral("hrPage"));
}

void HrPage::build()
{
    // Permissions are read once per build, and the buttons and tabs below follow from them.
    const Session session = sessionOf(this);
    const HrTexts texts(l10nOf(this));
    DeskTabsPage::Params params;
    params.icon = kHrBadgeIcon;
    params.title = texts.hr();
    params.subtitle = QStringList{texts.attendance(), texts.payroll(), texts.performance()}.join(kHrSeparator);
    // Buttons the user may not use are left out, not disabled.
    if (HrAccess::canUseKiosk(session)) {
        auto *kiosk = new QPushButton(AppIcons::icon(kHrQrIcon, AppColors::brand), texts.attendanceKiosk());
        kiosk->setObjectName(QStringLiteral("kiosk"));
        AppButtons::secondary(kiosk);
        connect(kiosk, &QPushButton::clicked, this, [this] { Nav::push(this, Paths::of(Paths::kKiosk)); });
        params.actions.append(kiosk);
    }
    if (HrAccess::canManageEmployees(session)) {
        auto *add = new QPushButton(AppIcons::icon(kHrPersonAddIcon, AppColors::white), texts.newEmployee());
        ScriptName::set(add, QStringLiteral("newEmployee"));
        AppButtons::confirm(add);
        connect(add, &QPushButton::clicked, this, [this] { Nav::push(this, Paths::of(Paths::kEmployeeNew)); });
        params.actions.append(add);
    }
    // tabsFor() decides both which tabs appear and their order.
    for (const HrAccess::Tab tab : HrAccess::tabsFor(session)) {
        switch (tab) {
        case HrAccess::Tab::employees:
            // The page is passed as parent because the table's constructor looks up its texts and
            // permissions through it, before the tabs page takes the table in.
            params.tabs.append({texts.employees(), kHrPeopleIcon, DeskTabsPage::padded(new EmployeesTable(m_client, m_clock, this))});
            break;
        case HrAccess::Tab::attendance:
            params.tabs.append({texts.attendance(), kHrChecklistIcon, DeskTabsPage::padded(new AttendanceTab(m_client, m_clock, this))});
            break;
        case HrAccess::Tab::payroll:
            // With no factory registered the payroll tab is left out, even for a user who may see
            // it.
            if (const PayrollTabFactory &factory = hrPayrollFactory())
                params.tabs.append({texts.payroll(), kHrPaymentsIcon, DeskTabsPage::padded(factory(m_client))});
            break;
        }
    }
    m_tabs = new DeskTabsPage(std::move(params));
    setContent(m_tabs);
}

EmployeesTable::EmployeesTable(ApiClient &client, Clock *clock, QWidget *parent) : QWidget(parent)
{
    ScriptName::set(this, QStringLiteral("employeesTable"));
    const AppLocalizations &l10n = l10nOf(parent ? parent : this);
    const HrTexts texts(l10n);
    // The cubit holds the pages of rows and is shared by the toolbar, which filters it, and the
    // table, which shows it. As a child of this widget it is destroyed with it.
    m_cubit = new PagedCubit<Row>(ApiPagedList::fetchFrom(client, QStringLiteral("/employees")), {}, this);

    ListFilters filters;
    filters.search = true;
    filters.searchHint = texts.searchEmployees();
    filters.sorts = {{QStringLiteral("name"), texts.name(), true},
                     {QStringLiteral("hired_at"), texts.hiredOn(), false},
                     {QStringLiteral("base_salary"), texts.baseSalary(), false}};
    // The three chips stand for no restriction, active and inactive, all under the one filter key
    // is_active.
    filters.chips = ChipFilter{QStringLiteral("is_active"),
                               {{hrChip(nullptr), texts.all()}, {json::value(true), texts.active()}, {json::value(false), texts.inactive()}}};
    m_toolbar = new ListToolbar(FilterHost::of(m_cubit), {.filters = filters, .clock = clock, .picker = {}});

    // The refresh callback is copied into rows, the table and the OnShown wrapper, so it holds a
    // guarded pointer and does nothing once the cubit is gone.
    QPointer<PagedCubit<Row>> holder(m_cubit);
    const auto refresh = [holder] {
        if (holder)
            Uncaught::detach(holder->refresh());
    };
    QList<DeskColumn<Row>> columns;
    columns.append({texts.name(), [](const Row &row) { return hrNameCell(row); }, 4});
    columns.append({texts.jobTitle(), [](const Row &row) { return hrTextCell(row, "job_title"); }, 3});
    columns.append({texts.mobile(), [](const Row &row) { return hrTextCell(row, "phone"); }, 3});
    columns.append({texts.roles(), [this](const Row &row) -> QWidget * {
                        const EmployeeRows::RolesCell cell = EmployeeRows::rolesCell(l10nOf(this), row);
                        // An employee without roles gets plain grey text in place of a chip; a
                        // chip is red when the cell is marked inactive.
                        if (cell.none) {
                            auto *dash = new QLabel(cell.text);
                            dash->setObjectName(QStringLiteral("rolesNone"));
                            dash->setStyleSheet(QStringLiteral("color: %1;").arg(kHrDashGrey.name()));
                            return dash;
                        }
                        auto *chip = new StatusChip(cell.text, cell.inactive ? AppColors::Tone::red : AppColors::Tone::slate);
                        chip->setObjectName(QStringLiteral("rolesChip"));
                        return hrChipCell(chip);
                    },
                    3});
    columns.append({texts.shiftStarts() + QStringLiteral(" - ") + texts.shiftEnds(),
                    [](const Row &row) -> QWidget * {
                        auto *label = new QLabel(Json::text(row, "shift_start") + QStringLiteral(" - ") + Json::text(row, "shift_end"));
                        // Times read from left to right in either language. In an Arabic window a
                        // shift such as "09:00 - 17:00" could otherwise appear with its end first.
                        label->setLayoutDirection(Qt::LeftToRight);
                        return label;
                    },
                    3});
    columns.append({texts.today(), [this](const Row &row) -> QWidget * {
                        const EmployeeRows::TodayCell cell = EmployeeRows::todayCell(l10nOf(this), row);
                        // A cell without a tone has no status colour to show and falls back to
                        // slate.
                        auto *chip = new StatusChip(cell.text, cell.tone ? HrColors::of(*cell.tone) : AppColors::Tone::slate);
                        chip->setObjectName(QStringLiteral("todayChip"));
                        return hrChipCell(chip);
                    },
                    2});
    // Made under the table, so the row's buttons read the signed-in user's permissions.
    columns.append({QString(), [this, refresh](const Row &row) -> QWidget * { return new RowActions(row, refresh, this); }, 2, true});

    auto *addButton = new QPushButton(AppIcons::icon(kHrPersonAddIcon, AppColors::white), texts.newEmployee());
    addButton->setObjectName(QStringLiteral("emptyNewEmployee"));
    AppButtons::confirm(addButton);
    connect(addButton, &QPushButton::clicked, this, [this] { Nav::push(this, Paths::of(Paths::kEmployeeNew)); });
    // Adding employees is for those who may manage them, here as in the top bar.
    addButton->setVisible(can(parent ? parent : this, QStringLiteral("employees.manage")));
    // Shown in place of rows when the list is empty; the button in it opens the same page as the
    // one in the top bar.
    auto *empty = new EmptyState({.icon = kHrBadgeIcon, .title = texts.nothingYet(), .message = texts.addEmployeesHint(), .action = addButton});

    m_table = new DeskPagedTable<Row>(*m_cubit, {.columns = columns,
                                                  .onTap =
                                                      [this, refresh](const Row &row) {
                                                          const QString path = Paths::fill(Paths::kEmployee, {{QStringLiteral("id"), Json::text(row, "id")}});
                                                          QPointer<EmployeesTable> self(this);
                                                          // The lambda captures nothing and takes its values
                                                          // as parameters, which the coroutine copies into its
                                                          // frame; captures would be lost with the temporary
                                                          // lambda at the first suspension.
                                                          Uncaught::detach([](QPointer<EmployeesTable> table, QString location,
                                                                              std::function<void()> reload) -> QCoro::Task<void> {
                                                              // Waits until the profile is closed. Its result is
                                                              // ignored and the list reloads in any case, since
                                                              // the profile need not report what was changed
                                                              // there.
                                                              co_await Nav::pushAndWait(table, location);
                                                              if (table)
                                                                  reload();
                                                          }(self, path, refresh));
                                                      },
                                                  .empty = empty});
    // The wrapper goes into the layout in place of the table and receives the same refresh
    // callback.
    auto *shown = new OnShown(m_table, refresh, clock);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_toolbar);
    layout->addWidget(shown, 1);
    // The first page is requested last, when the toolbar and the table are already attached to the
    // cubit.
    Uncaught::detach(m_cubit->load(1));
}

EmployeesTable::~EmployeesTable()
{
    // The cubit is still alive here, as child objects are destroyed after this body has run;
    // closing it comes before the widgets go.
    m_cubit->close();
}

// Keeps its own copy of the employee, so the buttons work on the row as it was when the cell was
// made. A reload has to make new cells to show a new punch state.
RowActions::RowActions(json::object employee, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_employee(std::move(employee)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("rowActions:") + Json::text(m_employee, "id"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const AppLocalizations &l10n = l10nOf(parent ? parent : this);
    const HrTexts texts(l10n);
    const EmployeeRows::PunchState state = EmployeeRows::punchState(m_employee);
    // Each button is made only with its own permission, so a row can have both, one or none.
    if (can(parent ? parent : this, QStringLiteral("attendance.record"))) {
        m_punch = new QToolButton;
        ScriptName::set(m_punch, QStringLiteral("punch:") + Json::text(m_employee, "id"));
        const QColor tone = state.checkedIn ? AppColors::Tone::amber : AppColors::Tone::green;
        m_punch->setIcon(AppIcons::icon(state.checkedIn ? kHrLogoutIcon : kHrLoginIcon, tone));
        AppButtons::icon(m_punch);
        // `done` is tested first because it outranks `checkedIn`: when both punches are recorded
        // the tip says so and the button is off. Otherwise the tip names the punch that comes
        // next.
        m_punch->setToolTip(state.done ? texts.bothRecorded() : state.checkedIn ? texts.recordCheckOut() : texts.recordCheckIn());
        m_punch->setEnabled(!state.done);
        connect(m_punch, &QToolButton::clicked, this, [this] {
            QPointer<RowActions> self(this);
            // The employee is passed by value, so the request has its data even if the row is
            // destroyed while it runs.
            Uncaught::detach([](QPointer<RowActions> actions, json::object employee) -> QCoro::Task<void> {
                const bool saved = co_await EmployeeActions::recordPunch(actions, employee);
                // Reloads only after an accepted punch. The row may have been replaced during the
                // wait, so its pointer is tested before the callback is read from it.
                if (saved && actions && actions->m_onChanged)
                    actions->m_onChanged();
            }(self, m_employee));
        });
        row->addWidget(m_punch);
    }
    if (can(parent ? parent : this, QStringLiteral("employees.manage"))) {
        m_edit = new QToolButton;
        m_edit->setObjectName(QStringLiteral("edit"));
        m_edit->setIcon(AppIcons::icon(kHrEditIcon, AppColors::muted));
        AppButtons::icon(m_edit);
        m_edit->setToolTip(texts.edit());
        connect(m_edit, &QToolButton::clicked, this, [this] {
            QPointer<RowActions> self(this);
            const QString path = Paths::fill(Paths::kEmployeeEdit, {{QStringLiteral("id"), Json::text(m_employee, "id")}});
            Uncaught::detach([](QPointer<RowActions> actions, QString location, json::object employee) -> QCoro::Task<void> {
                // The employee map travels with the location. An empty result means the form was
                // left without a save, and the list then stays as it is; the row press above
                // reloads without this test.
                const std::optional<std::any> saved = co_await Nav::pushAndWait(actions, location, employee);
                if (saved && actions && actions->m_onChanged)
                    actions->m_onChanged();
            }(self, path, m_employee));
        });
        row->addWidget(m_edit);
    }
}

AttendanceTab::AttendanceTab(ApiClient &client, Clock *clock, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("attendanceTab"));
    const AppLocalizations &l10n = l10nOf(parent ? parent : this);
    const HrTexts texts(l10n);
    // The row builder needs the list, but the list is constructed from parameters that already
    // contain the builder. This shared box breaks the circle: the builder captures it while it is
    // empty, and it is filled once the list exists. The guarded pointer inside becomes null when
    // the list is destroyed.
    auto list = std::make_shared<QPointer<ApiPagedList>>();
    ApiPagedList::Params params;
    params.path = QStringLiteral("/attendance");
    params.clock = clock;
    params.toolbar.search = true;
    params.toolbar.searchHint = texts.searchByEmployee();
    params.toolbar.sorts = {{QStringLiteral("date"), texts.date(), false},
                            {QStringLiteral("late_minutes"), texts.lateMinutes(), false},
                            {QStringLiteral("check_in"), texts.checkIn(), true}};
    QList<ChipFilter::Option> chips{{hrChip(nullptr), texts.all()}};
    // The raw word is the filter's value and the translated label is what the user reads, so a
    // change of language leaves the filter value alone.
    for (const char *status : {"present", "late", "absent", "leave"})
        chips.append({hrChip(status), HrLabels::attendanceLabel(l10n, QString::fromLatin1(status))});
    params.toolbar.chips = ChipFilter{QStringLiteral("status"), chips};
    params.toolbar.dates = true;
    params.itemBuilder = [list](QWidget *context, const json::object &row) -> QWidget * {
        return new AttendanceTile(
            row, true,
            [list] {
                // Tested when a tile reports a change, not when the tile is made, since the list
                // may have gone in between.
                if (*list && (*list)->cubit())
                    Uncaught::detach((*list)->cubit()->refresh());
            },
            context);
    };
    // From the next statement on, tiles can reach the list through the box. The parameters are
    // moved from here and must not be read again.
    auto *view = new ApiPagedList(client, std::move(params));
    *list = view;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}
