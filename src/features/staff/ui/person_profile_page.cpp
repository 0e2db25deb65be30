/*
 * Shows one employee's profile as a tabbed page: an overview of identity, attendance and figures,
 * then up to four history tabs. The first show draws a loading view and starts load(), which fills
 * m_state from the API and calls render(); render() builds a complete new view from m_state and
 * swaps it for the old one. The history widgets are the exception: they are kept in m_logs and
 * moved from view to view. Actions run as coroutines that can outlive the page, so each checks
 * after a wait that the page is still there. After a punch, adjustment or target the reload
 * counter is raised first, which also restarts the histories; an edit reloads the data alone.
 */
#include "features/staff/ui/person_profile_page.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/script_name.h"
#include "core/widgets/texts.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/section_card.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/surface_card.h"
#include "core/widgets/widget_column.h"
#include "features/hr/ui/employee_actions.h"
#include "features/hr/ui/employee_kpi_grid.h"
#include "features/hr/ui/hr_labels.h"
#include "features/staff/data/person_profile_rules.h"
#include "features/staff/profile/texts.h"
#include "features/staff/ui/person_log.h"
#include "features/staff/ui/staff_log_variants.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Code points from Unicode's private use area: they show as pictures only when drawn in the icon
// font, so they go through an icon parameter and not into label text.
constexpr char16_t kProfilePersonIcon = 0xE853; // a person in a circle
constexpr char16_t kProfileFlagIcon = 0xE153;
constexpr char16_t kProfileMailIcon = 0xE0BE;
constexpr char16_t kProfilePhoneIcon = 0xE0CD;
constexpr char16_t kProfileStoreIcon = 0xE8D1;
constexpr char16_t kProfileCalendarIcon = 0xE916;
constexpr char16_t kProfileMoneyIcon = 0xE263;

// The label is returned without a parent, so the caller has to put it into a layout or container
// that takes ownership.
QLabel *profileText(const QString &text, int pixels, int weight = 400, const QColor &color = AppColors::text)
{
    auto *label = new QLabel(text);
    label->setFont(AppText::font(pixels, weight));
    label->setWordWrap(true);
    // palette() gives a copy, so the changed colour reaches the label only through setPalette()
    // below.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// An icon and a grey text, as one fact of the identity card.
QWidget *profileFact(char16_t icon, const QString &text)
{
    auto *fact = new QWidget;
    auto *row = new QHBoxLayout(fact);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *glyph = new QLabel;
    glyph->setPixmap(AppIcons::icon(icon, AppColors::muted).pixmap(16, 16));
    row->addWidget(glyph);
    QLabel *words = profileText(text, 13, 400, AppColors::muted);
    // Undoes the wrapping that profileText turns on: a fact keeps its one-line width, so the flow
    // layout moves it whole to the next row instead of breaking its text.
    words->setWordWrap(false);
    row->addWidget(words);
    return fact;
}

// A time range or a month ("10:00 - 18:00", "2026-12") kept in its own order: on an Arabic
// line the bidi rules would otherwise show the end before the start.
QString profileLeftToRight(const QString &text)
{
    // U+200E is an invisible, strongly left-to-right character. After the leading mark, the digits
    // of "10:00 - 18:00" and the neutral dash between them resolve left to right, so the start
    // stays in front. An empty text comes back as two marks, so a check for emptiness belongs
    // before this call.
    return QChar(0x200E) + text + QChar(0x200E);
}

// A log tab inset from the window's edges, as the other desk tabs are.
QWidget *profileInset(QWidget *body)
{
    // Adding the body to the layout reparents it to this frame. For a kept log that is what takes
    // it out of the previous view before that view is deleted.
    auto *frame = new QWidget;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(body);
    return frame;
}

bool profileTrue(const json::object &object, std::string_view key)
{
    // A missing key, a null, a number 1 or the text "true" all count as false; a JSON boolean true
    // is required.
    const json::value *value = Json::find(object, key);
    return value && value->is_bool() && value->get_bool();
}

} // namespace

std::optional<qint64> PersonProfilePageState::eid() const
{
    // Empty until an employee with an id has been loaded; adjust(), setTarget() and edit() stop
    // without it.
    return employee ? Json::intOpt(*employee, "id") : std::nullopt;
}

PersonProfilePage::PersonProfilePage(ApiClient &api, qint64 employeeId, QWidget *parent)
    : QWidget(parent), m_api(api), m_employeeId(employeeId)
{
    // Builds just the empty column. Session, texts and data are first looked up when the page is
    // shown, through render() and load().
    setObjectName(QStringLiteral("personProfilePage"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
}

void PersonProfilePage::showEvent(QShowEvent *event)
{
    // A widget gets a show event each time it reappears, so the flag limits the first load to one.
    // render() runs before the request because m_state.loaded is still false then, which puts up
    // the loading view.
    if (!m_started) {
        m_started = true;
        render();
        // The page is passed as a parameter and not captured: parameters are copied into the
        // coroutine's frame, while captures live in the lambda object, which is gone once this
        // statement ends.
        Uncaught::detach([](QPointer<PersonProfilePage> page) -> QCoro::Task<> {
            if (page)
                co_await page->load();
        }(this));
    }
    QWidget::showEvent(event);
}

QCoro::Task<> PersonProfilePage::load()
{
    // Replies are gathered in locals and copied to m_state together at the end, so a render during
    // the wait sees the previous state whole. If the employee request fails, the earlier data
    // stays in place and just the error is stored.
    QPointer<PersonProfilePage> self(this);
    const Session session = sessionOf(this);
    const bool viewEmployees = session.can(QStringLiteral("employees.view"));
    const bool manageUsers = session.can(QStringLiteral("users.manage"));
    std::optional<json::object> employee, kpis, user, stats;
    try {
        // Without employees.view nothing is requested: employee stays empty, hence also the user
        // id and the account, and render() ends at the empty state rather than at an error.
        if (viewEmployees) {
            QCoro::Task<json::object> asking = m_api.get(QStringLiteral("/employees/%1").arg(m_employeeId));
            const json::object reply = co_await std::move(asking);
            const json::object data = PersonProfile::asMapOf(Json::find(reply, "data"));
            if (const json::object *found = Json::objectAt(data, "employee"))
                employee = *found;
            if (const json::object *found = Json::objectAt(data, "kpis"))
                kpis = *found;
        }
        // The account's id is known only from the employee's reply, so the two requests have to
        // run one after the other. The check of self comes before m_api is used again, since the
        // page may have been destroyed during the first wait.
        const std::optional<qint64> userId = employee ? Json::intOpt(*employee, "user_id") : std::nullopt;
        if (userId && manageUsers && self) {
            // The account is extra: without it the page shows the employee alone.
            try {
                QCoro::Task<json::object> asking = m_api.get(QStringLiteral("/users/%1/profile").arg(*userId));
                const json::object reply = co_await std::move(asking);
                const json::object data = PersonProfile::asMapOf(Json::find(reply, "data"));
                if (const json::object *found = Json::objectAt(data, "user"))
                    user = *found;
                if (const json::object *found = Json::objectAt(data, "stats"))
                    stats = *found;
            } catch (...) {
                // Both are cleared so that a reply that failed halfway leaves no account without
                // its figures. Catching here also keeps the failure from the outer handler, which
                // would discard the employee just read.
                user.reset();
                stats.reset();
            }
        }
        if (!self)
            co_return;
        // Empty results are copied too: an account that can no longer be read disappears from the
        // page instead of lingering from an earlier load.
        m_state.user = user;
        m_state.employee = employee;
        m_state.kpis = kpis;
        m_state.stats = stats;
        m_state.error = nullptr;
    } catch (...) {
        if (!self)
            co_return;
        m_state.error = std::current_exception();
    }
    // Set after a failure as well, otherwise render() would stay on the loading view. A closed
    // page still stores its state but is not redrawn.
    m_state.loaded = true;
    if (!Layers::isClosed(this))
        render();
}

// Can be called repeatedly: it reads m_state, builds a new view beside the old one and swaps them
// as its last step.
void PersonProfilePage::render()
{
    const StaffProfileTexts texts(l10nOf(this));
    const Session session = sessionOf(this);
    // Remembers the open tab by position. It stays -1 on the first render, or when the present
    // view is the loading, error or empty one.
    int shownTab = -1;
    if (auto *tabs = qobject_cast<DeskTabsPage *>(m_view))
        shownTab = tabs->currentIndex();
    QWidget *view = nullptr;
    // Either record is enough for the full page. An error therefore takes over the page only when
    // no data is held; after a failed reload the earlier employee is still shown.
    if (!m_state.loaded || (!m_state.employee && !m_state.user)) {
        QWidget *body = nullptr;
        if (!m_state.loaded) {
            body = new LoadingView;
        } else if (m_state.error) {
            body = new ErrorState(m_state.error, [this] { Uncaught::detach(load()); });
        } else {
            auto *again = new QPushButton(WidgetsTexts(l10nOf(this)).errorStateRetry());
            AppButtons::secondary(again);
            connect(again, &QPushButton::clicked, this, [this] { Uncaught::detach(load()); });
            body = new EmptyState({.icon = kProfilePersonIcon, .title = texts.nothingYet(), .action = again});
        }
        auto *frame = new QWidget;
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new DeskTopBar({.icon = AppIcons::article, .title = texts.employees(), .back = true}));
        column->addWidget(body, 1);
        view = frame;
    } else {
        const json::object employee = m_state.employee.value_or(json::object());
        // The account's name goes before the employee's; overview() makes the same choice and the
        // two should stay alike.
        const QString name = m_state.user ? Json::text(*m_state.user, "name") : Json::text(employee, "name");
        QList<QWidget *> actions;
        if (const QString badge = Json::text(employee, "badge"); !badge.isEmpty()) {
            auto *print = new QToolButton;
            ScriptName::set(print, QStringLiteral("printBadge"));
            print->setIcon(AppIcons::icon(AppIcons::print, AppColors::slate));
            print->setToolTip(texts.printBadge());
            const std::optional<QString> job = Json::textOpt(employee, "job_title");
            // Badge, job and name are captured by value because the click comes long after these
            // locals are gone.
            connect(print, &QToolButton::clicked, this, [this, badge, job, name] {
                Uncaught::detach(PrintActions(this).printBadge(badge, job, name));
            });
            actions.append(print);
        }
        if (m_state.employee && m_state.kpis && session.can(QStringLiteral("employees.manage"))) {
            auto *edit = new QPushButton(AppIcons::icon(AppIcons::edit, AppColors::white), texts.edit());
            ScriptName::set(edit, QStringLiteral("editEmployee"));
            AppButtons::confirm(edit);
            // The this-> is needed: inside this block the name edit means the button, which hides
            // the method. The punch button in todayCard() has the same need.
            connect(edit, &QPushButton::clicked, this, [this] { Uncaught::detach(this->edit()); });
            actions.append(edit);
        }
        DeskTabsPage::Params params;
        params.icon = kProfilePersonIcon;
        params.title = name;
        if (const QString line = PersonProfile::subtitle(l10nOf(this), employee, m_state.user); !line.isEmpty())
            params.subtitle = line;
        params.actions = actions;
        params.back = true;
        // The overview is added first and unconditionally, so it is at index 0; the logs follow in
        // the order of the array below, skipping those for which logTab() returns null.
        params.tabs.append({texts.overview(), kProfilePersonIcon, overview()});
        const std::pair<const char *, QString> logs[] = {{"work", texts.attendancePay()},
                                                         {"trade", texts.salesStock()},
                                                         {"money", texts.moneyShifts()},
                                                         {"logs", texts.logs()}};
        for (const auto &[log, label] : logs)
            if (QWidget *tab = logTab(QString::fromLatin1(log)))
                // A tab bar reads "&" as a shortcut mark: doubled, it shows as itself.
                params.tabs.append({QString(label).replace(u'&', QStringLiteral("&&")), AppIcons::article, profileInset(tab)});
        auto *tabs = new DeskTabsPage(params);
        // Index 0 is the default and needs no call. The upper bound matters when a reload yields
        // fewer tabs: with index 4 remembered and four tabs left (0 to 3), the page stays on the
        // overview.
        if (shownTab > 0 && shownTab < tabs->tabBar()->count())
            tabs->tabBar()->setCurrentIndex(shownTab);
        view = tabs;
    }
    // By now the kept logs have been reparented into the new view, so they don't die with the old
    // one. deleteLater() waits for the event loop, letting a handler still running in one of the
    // old buttons finish; hiding the view covers the time until then.
    if (m_view) {
        m_root->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = view;
    m_root->addWidget(view);
}

QWidget *PersonProfilePage::logTab(const QString &log)
{
    // Specs depend on the session's permissions and on the employee and account ids, so it takes a
    // loaded m_state to give the right set. No specs for this log means no tab.
    const Session session = sessionOf(this);
    const QList<PersonProfile::LogSpec> specs = PersonProfile::logOf(
        PersonProfile::logSpecs(l10nOf(this), [&session](const QString &key) { return session.can(key); }, m_state.eid(),
                                m_state.user ? Json::intOpt(*m_state.user, "id") : std::nullopt),
        log);
    if (specs.isEmpty())
        return nullptr;
    // A log outlives the page's reloads: only a new identity (a punch, adjustment or target)
    // starts it over, so an edit leaves the histories where they were.
    const QString key = log + QString::number(m_state.reloads);
    // The key joins the log's name and the reload count: with a count of 2 it is "work2", and a
    // punch makes it "work3", which restarts the log. With an unchanged key the freshly built
    // variants are not taken over, so whatever must reach a kept log has to change the key.
    if (QPointer<PersonLog> kept = m_logs.value(log)) {
        kept->restart(key, StaffLogVariants::variants(specs));
        return kept;
    }
    // Made without a parent; profileInset() gives it one when render() adds the tab.
    PersonLog *made = StaffLogVariants::log(m_api, specs, key);
    m_logs.insert(log, made);
    return made;
}

// Returns a scroll area without a parent, which becomes the first tab. Each part depends on what
// was loaded: an employee without an account still gets an identity card, with a note in place of
// the account's facts.
QWidget *PersonProfilePage::overview()
{
    const StaffProfileTexts texts(l10nOf(this));
    const Session session = sessionOf(this);
    const json::object employee = m_state.employee.value_or(json::object());
    const std::optional<json::object> &user = m_state.user;
    const QString name = user ? Json::text(*user, "name") : Json::text(employee, "name");

    // Identity card.
    auto *identity = new SurfaceCard;
    identity->setObjectName(QStringLiteral("identityCard"));
    auto *row = new QHBoxLayout(identity);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    auto *avatar = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1));
    // The fixed side of 56 goes with the radius of 28 in the style sheet: half the side makes the
    // square a circle, so change both together.
    avatar->setFixedSize(56, 56);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(AppText::font(22, QFont::Bold));
    avatar->setStyleSheet(QStringLiteral("QLabel{border-radius:28px;background:%1;color:%2;}")
                              .arg(AppColors::tealTrack.name(), AppColors::brand.name()));
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *chips = new QWidget;
    auto *chipFlow = new FlowLayout(chips, 6, 6);
    if (user) {
        // An owner gets the owner chip in place of a role chip, even if a role is set.
        if (profileTrue(*user, "is_owner"))
            chipFlow->addWidget(new StatusChip(texts.storeOwner(), AppColors::muted));
        else if (const QString role = Json::text(PersonProfile::asMapOf(Json::find(*user, "role")), "name"); !role.isEmpty())
            chipFlow->addWidget(new StatusChip(role, AppColors::muted));
    }
    if (const QString job = Json::text(employee, "job_title"); !job.isEmpty())
        chipFlow->addWidget(new StatusChip(job, AppColors::Tone::blue));
    // The account decides when there is one: an active employee with a disabled account shows as
    // inactive. A missing flag also reads as inactive.
    const bool active = user ? profileTrue(*user, "is_active") : profileTrue(employee, "is_active");
    auto *status = new StatusChip(active ? texts.active() : texts.inactive(), active ? AppColors::Tone::green : AppColors::Tone::red);
    status->setObjectName(QStringLiteral("activeChip"));
    chipFlow->addWidget(status);

    auto *facts = new QWidget;
    auto *factFlow = new FlowLayout(facts, 16, 6);
    if (user)
        factFlow->addWidget(profileFact(kProfileMailIcon, Json::text(*user, "email")));
    // The account's number is preferred; an empty one falls back to the employee's, and if both
    // are empty the fact is left out.
    QString phone = user ? Json::text(*user, "phone") : QString();
    if (phone.isEmpty())
        phone = Json::text(employee, "phone");
    if (!phone.isEmpty())
        factFlow->addWidget(profileFact(kProfilePhoneIcon, phone));
    if (user) {
        QStringList branches;
        // Entries that are not objects are skipped, so a malformed list shortens the line instead
        // of breaking it.
        if (const json::array *list = Json::arrayAt(*user, "branches"))
            for (const json::value &branch : *list)
                if (branch.is_object())
                    branches << Json::text(branch.get_object(), "name");
        if (!branches.isEmpty())
            factFlow->addWidget(profileFact(kProfileStoreIcon, branches.join(QStringLiteral("، "))));
        factFlow->addWidget(profileFact(AppIcons::login, texts.lastLogin() + QStringLiteral(": ")
                                                             + Fmt::dateTime(Json::textOpt(*user, "last_login_at"))));
        factFlow->addWidget(profileFact(kProfileCalendarIcon, texts.memberSince() + u' ' + Fmt::date(Json::textOpt(*user, "created_at"))));
    }
    if (m_state.employee) {
        if (const std::optional<QString> hired = Json::textOpt(employee, "hired_at"); hired && !hired->isEmpty())
            factFlow->addWidget(profileFact(kProfileCalendarIcon, texts.hiredOn() + QStringLiteral(": ") + Fmt::date(hired)));
        factFlow->addWidget(profileFact(AppIcons::schedule, profileLeftToRight(Json::text(employee, "shift_start") + QStringLiteral(" - ")
                                                                                   + Json::text(employee, "shift_end"))));
        // A missing or null salary is left out, but a salary of 0 is shown. The permission check
        // keeps the amount from viewers who may not manage payroll.
        if (const json::value *salary = Json::find(employee, "base_salary");
            salary && !salary->is_null() && session.can(QStringLiteral("payroll.manage")))
            factFlow->addWidget(profileFact(kProfileMoneyIcon, texts.baseSalary() + QStringLiteral(": ") + Fmt::money(Fmt::toDouble(*salary))));
    }
    // Stays null when there is an account and still goes into the list below, so widgetColumn()
    // has to accept null entries.
    QLabel *noLogin = nullptr;
    if (!user) {
        noLogin = profileText(texts.noLogin(), 13, 400, AppColors::muted);
        noLogin->setObjectName(QStringLiteral("noLoginNote"));
    }
    row->addWidget(widgetColumn({profileText(HrText::atStart(name), 22, QFont::Bold), chips, facts, noLogin}, 8), 1);

    QList<QWidget *> parts{identity};
    // Figures and today's card need both the employee and the kpis; the activity grid depends on
    // the account's stats alone.
    if (m_state.employee && m_state.kpis) {
        parts.append(todayCard());
        parts.append(profileText(texts.performance() + QStringLiteral(" - ") + profileLeftToRight(Json::text(*m_state.kpis, "period")), 16, QFont::Bold));
        parts.append(new EmployeeKpiGrid(PersonProfile::kpiCards(l10nOf(this), *m_state.kpis)));
    }
    if (m_state.stats) {
        parts.append(profileText(texts.activityLog(), 16, QFont::Bold));
        auto *activity = new FigureGrid(PersonProfile::activityCards(l10nOf(this), *m_state.stats));
        activity->setObjectName(QStringLiteral("activityGrid"));
        parts.append(activity);
    }
    QWidget *column = widgetColumn(parts, 16);
    column->layout()->setContentsMargins(20, 20, 20, 24);
    // Relies on widgetColumn() using a QVBoxLayout, as the cast is not checked. The stretch takes
    // up spare height, so the cards stay at the top of a tall window.
    qobject_cast<QVBoxLayout *>(column->layout())->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("profileOverview"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the column follow the viewport's width, which the wrapping labels and flow layouts need
    // to rearrange themselves.
    scroll->setWidgetResizable(true);
    scroll->setWidget(column);
    ScrollBars::slim(scroll);
    return scroll;
}

QWidget *PersonProfilePage::todayCard()
{
    const StaffProfileTexts texts(l10nOf(this));
    const Session session = sessionOf(this);
    const PersonProfile::Today today = PersonProfile::today(m_state.employee.value_or(json::object()));
    QList<QWidget *> lines;
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(10);
    if (session.can(QStringLiteral("attendance.record"))) {
        auto *punch = new QPushButton;
        ScriptName::set(punch, QStringLiteral("profilePunch"));
        AppButtons::confirm(punch);
        // The button names the next step of the day: with no check-in it offers check-in, with a
        // check-in but no check-out it offers check-out, and with both it is disabled. This choice
        // affects the label and icon; punch() is not told which step was shown.
        if (today.both()) {
            punch->setText(texts.bothRecorded());
            punch->setEnabled(false);
        } else if (!today.checkIn) {
            punch->setIcon(AppIcons::icon(AppIcons::login, AppColors::white));
            punch->setText(texts.recordCheckIn());
        } else {
            punch->setIcon(AppIcons::icon(AppIcons::logout, AppColors::white));
            punch->setText(texts.recordCheckOut());
        }
        connect(punch, &QPushButton::clicked, this, [this] { Uncaught::detach(this->punch()); });
        topRow->addWidget(punch);
    }
    // Depends on there being a record, not on its times, so a status can appear while both times
    // below show the missing mark.
    if (today.hasRecord) {
        auto *chip = new StatusChip(HrLabels::attendanceLabel(l10nOf(this), today.status),
                                    FigureGrid::colorOf(PersonProfile::attendanceTone(today.status)));
        ScriptName::set(chip, QStringLiteral("todayStatus"));
        topRow->addWidget(chip);
    }
    topRow->addStretch(1);
    lines.append(top);
    const QString in = today.checkIn ? Fmt::time(*today.checkIn) : QString(QChar(Fmt::kMissingDate));
    const QString out = today.checkOut ? Fmt::time(*today.checkOut) : QString(QChar(Fmt::kMissingDate));
    QLabel *times = profileText(texts.checkIn() + QStringLiteral(": ") + in + QStringLiteral("   •   ") + texts.checkOut()
                                    + QStringLiteral(": ") + out,
                                13, 400, AppColors::slate);
    times->setObjectName(QStringLiteral("todayTimes"));
    lines.append(times);
    if (session.can(QStringLiteral("payroll.manage"))) {
        auto *buttons = new QWidget;
        auto *row = new FlowLayout(buttons, 8, 8);
        // The first item is the type handed to adjust() and used in the object name, so it must
        // not be translated; the second is the label on the button.
        const std::pair<const char *, QString> types[] = {{"bonus", texts.bonus()}, {"deduction", texts.deduction()}, {"advance", texts.advance()}};
        for (const auto &[type, label] : types) {
            auto *button = new QPushButton(label);
            button->setObjectName(QStringLiteral("adjust:") + QString::fromLatin1(type));
            AppButtons::secondary(button);
            // A copy for the lambda to own, as the loop's variables are gone by the time of a
            // click.
            const QString kind = QString::fromLatin1(type);
            connect(button, &QPushButton::clicked, this, [this, kind] { Uncaught::detach(adjust(kind)); });
            row->addWidget(button);
        }
        auto *target = new QPushButton(AppIcons::icon(kProfileFlagIcon, AppColors::slate), texts.setTarget());
        ScriptName::set(target, QStringLiteral("setTarget"));
        AppButtons::secondary(target);
        connect(target, &QPushButton::clicked, this, [this] { Uncaught::detach(setTarget()); });
        row->addWidget(target);
        lines.append(buttons);
    }
    auto *card = new SectionCard(texts.today() + QStringLiteral(" • ") + texts.attendance(), widgetColumn(lines, 10));
    card->setObjectName(QStringLiteral("todayCard"));
    return card;
}

void PersonProfilePage::reloadAfterAction()
{
    // Raised before load() so that the render at its end already builds the new log keys. The
    // histories restart even if that reload fails, provided earlier data is still held.
    ++m_state.reloads;
    Uncaught::detach(load());
}

QCoro::Task<> PersonProfilePage::punch()
{
    QPointer<PersonProfilePage> self(this);
    QCoro::Task<bool> recording = EmployeeActions::recordPunch(this, m_state.employee.value_or(json::object()));
    const bool recorded = co_await std::move(recording);
    // The page may have been destroyed while the action was waiting, so self can be null here and
    // Layers::isClosed() has to count that as closed. Only after this check may members be used.
    if (recorded && !Layers::isClosed(self))
        reloadAfterAction();
}

// The type is taken by value, so the coroutine owns its copy even if a redraw deletes the button,
// and with it the click handler, during the wait.
QCoro::Task<> PersonProfilePage::adjust(QString type)
{
    const std::optional<qint64> id = m_state.eid();
    if (!id)
        co_return;
    QPointer<PersonProfilePage> self(this);
    QCoro::Task<bool> recording = EmployeeActions::recordAdjustment(this, *id, type);
    const bool recorded = co_await std::move(recording);
    if (recorded && !Layers::isClosed(self))
        reloadAfterAction();
}

QCoro::Task<> PersonProfilePage::setTarget()
{
    const std::optional<qint64> id = m_state.eid();
    if (!id || !m_state.kpis)
        co_return;
    const StaffProfileTexts texts(l10nOf(this));
    QPointer<PersonProfilePage> self(this);
    // Copied before the dialog opens: the target goes to the period that was shown at the click,
    // even if a reload replaces m_state meanwhile.
    const QString period = Json::text(*m_state.kpis, "period");
    PromptOptions options;
    options.number = true;
    QCoro::Task<std::optional<QString>> asking = promptDialog(this, texts.setTarget(), options);
    const std::optional<QString> value = co_await std::move(asking);
    // No value means nothing is sent. A page closed while the dialog was open also ends here,
    // before m_api is used.
    if (!value || Layers::isClosed(self))
        co_return;
    try {
        QCoro::Task<json::object> sending = m_api.post(
            QStringLiteral("/employees/%1/target").arg(*id),
            json::value(json::object{{"period", Json::jstr(period)}, {"sales_target", Fmt::toDouble(*value)}}));
        co_await std::move(sending);
    } catch (...) {
        // The error can be shown only on a page that still exists. Returning afterwards skips the
        // saved message and the reload.
        if (self)
            showError(this, std::current_exception());
        co_return;
    }
    // Checked again because sending was another wait. The target is stored on the server by now;
    // what a closed page skips is the message and the redraw.
    if (Layers::isClosed(self))
        co_return;
    toast(this, texts.saved());
    reloadAfterAction();
}

QCoro::Task<> PersonProfilePage::edit()
{
    const std::optional<qint64> id = m_state.eid();
    if (!id || !m_state.employee)
        co_return;
    QPointer<PersonProfilePage> self(this);
    const QString path = Paths::fill(Paths::kEmployeeEdit, {{QStringLiteral("id"), QString::number(*id)}});
    // The editor is given the employee record already loaded. The result counts as saved if it
    // holds any value at all; its content is not read, since load() fetches the new state.
    QCoro::Task<std::optional<std::any>> editing = Nav::pushAndWait(this, path, *m_state.employee);
    const std::optional<std::any> saved = co_await std::move(editing);
    // Only the page's data reload after an edit: the histories keep their place.
    if (saved && !Layers::isClosed(self))
        co_await load();
}
