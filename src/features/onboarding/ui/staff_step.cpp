/*
 * Shows the store's roles and staff as the set-up's last card pair, and lets the user add to both.
 * `build` makes the frame and its button, while `render` fills the swappable body from `m_roles`
 * and `m_people`; whatever changes these lists must call `render` afterwards. Roles come from the
 * server through `loadRoles`, but the people listed are the owner from the session and those added
 * during this visit. The start button saves nothing: it only calls `onNext`.
 */
#include "features/onboarding/ui/staff_step.h"

#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_tile.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/navigation.h"
#include "core/widgets/section_card.h"
#include "core/widgets/status_chip.h"
#include "features/onboarding/data/onboarding_rules.h"
#include "features/onboarding/texts.h"
#include "features/onboarding/ui/step_frame.h"
#include "features/staff/ui/staff_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char *kStaffStepRolesPath = "/roles";

// One layout serves the owner and the added people: circle, words, chip. The words take the spare
// width, which pushes the chip to the far edge.
QWidget *staffStepRow(QWidget *circle, const QString &name, const QString &line, QWidget *chip, bool rtl)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    layout->addWidget(circle, 0, Qt::AlignVCenter);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    QLabel *title = StepParts::note(name, AppColors::text, 15, 700);
    title->setObjectName(QStringLiteral("staffName"));
    StepParts::alignToStart(title, rtl);
    words->addWidget(title);
    // An empty line makes no label, so the owner's row, which passes none, has no blank second
    // line.
    if (!line.isEmpty()) {
        QLabel *details = StepParts::note(line, AppColors::slate);
        details->setObjectName(QStringLiteral("staffLine"));
        StepParts::alignToStart(details, rtl);
        words->addWidget(details);
    }
    layout->addLayout(words, 1);
    layout->addWidget(chip, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

StaffStep::StaffStep(QWidget *parent)
    : OnboardingStep(parent)
{
    setObjectName(QStringLiteral("staffStep"));
    followScope(this, [this](AppScope *scope) { attach(scope); });
}

void StaffStep::attach(AppScope *scope)
{
    // The scope may be reported more than once; only the first real one builds the step and loads
    // the roles.
    if (!scope || m_started)
        return;
    m_started = true;
    m_scope = scope;
    // The body must exist before `loadRoles` finishes, since that ends by swapping new content
    // into it.
    build();
    Uncaught::detach(loadRoles());
}

void StaffStep::changeEvent(QEvent *event)
{
    OnboardingStep::changeEvent(event);
    // The added people and loaded roles live in members, so this rebuild shows them again without
    // asking the server.
    if (event->type() == QEvent::LocaleChange && hasFrame() && l10nOf(this).language() != m_language)
        build();
}

void StaffStep::build()
{
    m_language = l10nOf(this).language();
    const OnboardingTexts texts(l10nOf(this));
    m_body.create();
    AsyncButton *start = StepParts::primary(
        texts.letsStart(), AppIcons::rocketLaunch,
        [this]() -> QCoro::Task<> {
            if (onNext)
                co_await onNext();
        },
        QStringLiteral("staffStart"));
    auto *frame = new StepFrame({texts.staffTitle(), texts.staffSubtitle(), m_body.widget(), start});
    showFrame(frame);
    // The body is filled only once it stands in the step's frame, so that `layoutDirection` and
    // the texts are read from a step already set up.
    render();
}

// Builds both cards from scratch and swaps them in whole, so no single row or chip is ever updated
// in place. It reads the session without checking `m_scope`, so it may run only after `attach`.
void StaffStep::render()
{
    const OnboardingTexts texts(l10nOf(this));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *roleChips = new QWidget;
    auto *flow = new FlowLayout(roleChips);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const json::object &role : m_roles) {
        auto *chip = new ChoiceChip(Json::text(role, "name"), nullptr, AppIcons::badge);
        chip->setIconColor(AppColors::brand);
        chip->setCheckMark(false);
        // The chips only show the role names: they take neither focus nor clicks.
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        chip->setObjectName(QStringLiteral("staffRoleChip"));
        flow->addWidget(chip);
    }
    QPushButton *role = StepParts::outlined(texts.staffNewRole(), StepParts::kAddRoleGlyph, QStringLiteral("staffNewRole"));
    connect(role, &QPushButton::clicked, this, [this] { Uncaught::detach(newRole()); });
    column->addWidget(new SectionCard(texts.staffRoles(), roleChips, role));

    auto *rows = new QWidget;
    auto *list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const std::optional<Session> session = m_scope->sessionCubit()->session();
    auto *ownerCircle = new IconTile({StepParts::kPremiumGlyph, AppColors::white, AppColors::Tone::red, 20, 20, 40});
    // The owner always comes first and is not part of `m_people`; without a session the row stays,
    // with an empty name.
    list->addWidget(staffStepRow(ownerCircle, session ? session->userName() : QString(), {},
                                 new StatusChip(texts.staffOwner(), AppColors::Tone::amber), layoutDirection() == Qt::RightToLeft));
    for (const json::object &person : m_people)
        list->addWidget(personRow(person));
    QPushButton *add = StepParts::filled(texts.staffAdd(), StepParts::kPersonAddGlyph, QStringLiteral("staffAdd"));
    connect(add, &QPushButton::clicked, this, [this] { Uncaught::detach(addPerson()); });
    column->addWidget(new SectionCard(texts.staffUsers(), rows, add));
    m_body.swap(content);
}

// The session's branches are passed along for the person's line; without a session the list is
// empty.
QWidget *StaffStep::personRow(const json::object &person)
{
    const std::optional<Session> session = m_scope->sessionCubit()->session();
    const QList<json::object> branches = session ? session->branches() : QList<json::object>{};
    auto *circle = new IconTile({AppIcons::person, AppColors::brand, AppColors::withOpacity(AppColors::brand, 0.12), 20, 20, 40});
    auto *chip = new StatusChip(OnboardingRules::personRole(person), AppColors::Tone::slate);
    chip->setObjectName(QStringLiteral("staffRole"));
    return staffStepRow(circle, Json::text(person, "name"), OnboardingRules::personLine(person, branches), chip,
                        layoutDirection() == Qt::RightToLeft);
}

// Runs at the start and again after a role or person was added. Failures are swallowed, so callers
// need no handling of their own for the request.
QCoro::Task<> StaffStep::loadRoles()
{
    QPointer<QWidget> self(this);
    try {
        QCoro::Task<json::object> listing = m_scope->services()->api->get(QString::fromLatin1(kStaffStepRolesPath));
        const json::object reply = co_await std::move(listing);
        if (!StepParts::shown(self))
            co_return;
        const json::array *data = Json::arrayAt(reply, "data");
        // A reply without a `data` array empties the role list, unlike a failed request, which
        // leaves the list alone.
        m_roles = OnboardingRules::withoutOwnerRoles(data ? *data : json::array{});
    } catch (...) {
        // The card keeps what it showed: roles are a convenience here, not the step's work.
        co_return;
    }
    // Reached only after a good reply, with the step still shown.
    render();
}

QCoro::Task<> StaffStep::newRole()
{
    QPointer<QWidget> self(this);
    QCoro::Task<std::optional<json::object>> editing = RoleFlow::createRole(this);
    const std::optional<json::object> made = co_await std::move(editing);
    // Nothing made means nothing to reload. The new role is not added by hand: the list is fetched
    // again, so the card shows what the server holds.
    if (made && StepParts::shown(self))
        co_await loadRoles();
}

// Opens the employee page over the wizard and waits for its result; an empty result means nobody
// was added.
QCoro::Task<> StaffStep::addPerson()
{
    QPointer<QWidget> self(this);
    QCoro::Task<std::optional<json::object>> adding = Nav::pushFor<json::object>(this, Paths::of(Paths::kOnboardingEmployee));
    const std::optional<json::object> person = co_await std::move(adding);
    if (!person || !StepParts::shown(self))
        co_return;
    // The person is shown at once from the page's result, before the roles are asked for, so a
    // failed reload does not hide the new row.
    m_people.append(*person);
    render();
    // Brings in roles that may have been made while the person was being added.
    co_await loadRoles();
}
