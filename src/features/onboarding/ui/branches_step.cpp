/*
 * Lists the store's branches in a card, where each can be edited, new ones added and all but the
 * main one deleted. When a scope arrives, attach builds the frame and starts load, which fills
 * m_branches or m_error; render picks the error, loading or list view from those two. form and
 * remove end in another load, so the rows show what the service last returned, not a local edit.
 * load, form and remove each hold a QPointer to the step and ask StepParts::shown after a wait
 * before they go on with it.
 */
#include "features/onboarding/ui/branches_step.h"

#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/error_state.h"
#include "core/widgets/icon_tile.h"
#include "core/widgets/script_name.h"
#include "core/widgets/section_card.h"
#include "core/widgets/skeleton_rows.h"
#include "features/onboarding/data/onboarding_rules.h"
#include "features/onboarding/texts.h"
#include "features/onboarding/ui/step_frame.h"
#include "features/settings/ui/store/branch_form.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr const char *kBranchesStepPath = "/branches";

// The button shows only a glyph, so the tip doubles as its accessible name. It is made without a
// parent; adding it to a row's layout gives it one.
QToolButton *branchesStepAction(char16_t glyph, const QColor &color, const QString &tip, const QString &scriptName)
{
    auto *button = new QToolButton;
    button->setIcon(AppIcons::icon(glyph, color));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    AppButtons::icon(button);
    ScriptName::set(button, scriptName);
    return button;
}

} // namespace

BranchesStep::BranchesStep(QWidget *parent)
    : OnboardingStep(parent)
{
    setObjectName(QStringLiteral("branchesStep"));
    followScope(this, [this](AppScope *scope) { attach(scope); });
}

void BranchesStep::attach(AppScope *scope)
{
    // A null scope leaves m_started unset, so a later call can still start the step. After the
    // first real scope further calls do nothing, which keeps a second build and request from
    // starting here.
    if (!scope || m_started)
        return;
    m_started = true;
    m_scope = scope;
    // build must come before load: load ends in render, which swaps its view into the body that
    // build creates. Until then both m_branches and m_error are empty, so the loading view shows.
    build();
    Uncaught::detach(load());
}

void BranchesStep::changeEvent(QEvent *event)
{
    OnboardingStep::changeEvent(event);
    // Rebuilds only when the language differs from the one last built with, and leaves the first
    // build to attach. No request is made: render draws again from the m_branches and m_error
    // already held.
    if (event->type() == QEvent::LocaleChange && hasFrame() && l10nOf(this).language() != m_language)
        build();
}

void BranchesStep::build()
{
    m_language = l10nOf(this).language();
    const OnboardingTexts texts(l10nOf(this));
    // The body has to exist before its widget is handed to the frame and before render swaps
    // anything into it.
    m_body.create();
    AsyncButton *next = StepParts::primary(
        texts.nextArrow(), AppIcons::arrowForward,
        [this]() -> QCoro::Task<> {
            // Looked up at the press, not at build time, because the owner of the step assigns
            // onNext after the step is constructed.
            if (onNext)
                co_await onNext();
        },
        QStringLiteral("branchesNext"));
    auto *frame = new StepFrame({texts.branchesTitle(), texts.branchesSubtitle(), m_body.widget(), next});
    showFrame(frame);
    render();
}

void BranchesStep::render()
{
    const OnboardingTexts texts(l10nOf(this));
    // Tested before m_branches because a failed reload leaves the earlier list in place, and the
    // error must win over it. The retry callback runs load, and this view stays until that load
    // renders.
    if (m_error) {
        m_body.swap(new ErrorState(m_error, [this] { Uncaught::detach(load()); }));
        return;
    }
    // An unset optional means no reply has arrived yet. An empty list is a valid answer and falls
    // through to a card with just the add button.
    if (!m_branches) {
        m_body.swap(new LoadingView(3));
        return;
    }
    auto *rows = new QWidget;
    auto *list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    for (const json::object &branch : *m_branches)
        list->addWidget(row(branch));
    QPushButton *add = StepParts::filled(texts.branchesNew(), AppIcons::addBusiness, QStringLiteral("branchesNew"));
    // An empty optional stands for a new branch; the edit button of a row passes its branch
    // instead.
    connect(add, &QPushButton::clicked, this, [this] { Uncaught::detach(form(std::nullopt)); });
    m_body.swap(new SectionCard(texts.branchesCard(), rows, add));
}

QWidget *BranchesStep::row(const json::object &branch)
{
    const OnboardingTexts texts(l10nOf(this));
    const bool main = OnboardingRules::isMainBranch(branch);
    // The id ties the row's names together: for id 7 they are branchRow_7, branchEdit:7 and
    // branchDelete:7.
    const qint64 id = Json::integer(branch, "id");
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("branchRow_%1").arg(id));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    layout->addWidget(new IconTile({main ? AppIcons::homeWork : AppIcons::store, AppColors::brand,
                                    AppColors::withOpacity(AppColors::brand, 0.12), 20, 20, 40}),
                      0, Qt::AlignTop);

    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    QLabel *name = StepParts::note(Json::text(branch, "name"), AppColors::text, 15, 700);
    name->setObjectName(QStringLiteral("branchName"));
    // Asked of the step itself, since the new row has no parent yet to take a direction from.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    StepParts::alignToStart(name, rtl);
    words->addWidget(name);
    QLabel *details = StepParts::note(OnboardingRules::branchLine(branch, texts.branchesCashBox()), AppColors::slate);
    details->setObjectName(QStringLiteral("branchLine"));
    StepParts::alignToStart(details, rtl);
    words->addWidget(details);
    layout->addLayout(words, 1);

    QToolButton *edit = branchesStepAction(AppIcons::edit, AppColors::slate, texts.branchesEdit(),
                                           QStringLiteral("branchEdit:%1").arg(id));
    // The branch is captured by copy. The reference points into m_branches, which load replaces,
    // so a captured reference could dangle by the time of a click.
    connect(edit, &QToolButton::clicked, this, [this, branch] { Uncaught::detach(form(branch)); });
    layout->addWidget(edit, 0, Qt::AlignVCenter);
    // The main branch gets no delete button, and this button is the only caller of remove.
    if (!main) {
        QToolButton *drop = branchesStepAction(AppIcons::deleteBin, AppColors::red, texts.branchesDelete(),
                                               QStringLiteral("branchDelete:%1").arg(id));
        connect(drop, &QToolButton::clicked, this, [this, branch] { Uncaught::detach(remove(branch)); });
        layout->addWidget(drop, 0, Qt::AlignVCenter);
    }
    return line;
}

QCoro::Task<> BranchesStep::load()
{
    QPointer<QWidget> self(this);
    try {
        QCoro::Task<json::object> listing = m_scope->services()->api->get(QString::fromLatin1(kBranchesStepPath));
        const json::object reply = co_await std::move(listing);
        if (!StepParts::shown(self))
            co_return;
        QList<json::object> rows;
        // A reply without a "data" array gives an empty list, not an error, and entries that are
        // not objects are dropped: an object, a null and an object make two rows.
        if (const json::array *data = Json::arrayAt(reply, "data"))
            for (const json::value &branch : *data)
                if (branch.is_object())
                    rows.append(branch.get_object());
        m_branches = rows;
        // Clearing the error of an earlier attempt is what lets render get past the error view.
        m_error = nullptr;
    } catch (...) {
        if (!StepParts::shown(self))
            co_return;
        // m_branches is left alone, so after a failed reload branches() still returns the previous
        // list while hasError() is true.
        m_error = std::current_exception();
    }
    render();
}

QCoro::Task<> BranchesStep::form(std::optional<json::object> branch)
{
    QPointer<QWidget> self(this);
    QCoro::Task<std::optional<json::object>> dialog =
        showBranchForm(this, *m_scope->services()->api, *m_scope->sessionCubit(), std::move(branch));
    const std::optional<json::object> saved = co_await std::move(dialog);
    // The saved object is used only as a sign that something changed; the rows come from the new
    // load. An empty result leaves the list as it is.
    if (saved && StepParts::shown(self))
        co_await load();
}

// Taken by value so that the coroutine owns its copy through the waits; the row and the click
// handler that supplied it may be gone before the task ends.
QCoro::Task<> BranchesStep::remove(json::object branch)
{
    QPointer<QWidget> self(this);
    const OnboardingTexts texts(l10nOf(this));
    ConfirmOptions options;
    options.confirmLabel = texts.branchesDelete();
    options.danger = true;
    QCoro::Task<bool> asking = confirmDialog(this, texts.branchesDeleteConfirm(Json::text(branch, "name")), std::move(options));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !StepParts::shown(self))
        co_return;
    try {
        // For a branch with id 7 the request goes to "/branches/7".
        QCoro::Task<json::object> deleting = m_scope->services()->api->del(
            QStringLiteral("%1/%2").arg(QString::fromLatin1(kBranchesStepPath)).arg(Json::integer(branch, "id")));
        co_await std::move(deleting);
        if (!StepParts::shown(self))
            co_return;
        // The session is refreshed after the deletion and before the list is read again. Both
        // calls share this try, so a failure of either is shown and ends the task without a
        // reload.
        QCoro::Task<void> refreshing = m_scope->sessionCubit()->refresh();
        co_await std::move(refreshing);
    } catch (...) {
        if (StepParts::shown(self))
            showError(this, std::current_exception());
        co_return;
    }
    if (StepParts::shown(self))
        co_await load();
}
