/*
 * Offers starter categories to keep or drop, shows those the store already has, and leads to the
 * category sheet and the product import. load fetches the categories, then the suggestions for the
 * store's type, and render draws from m_loading, m_suggestions, m_chosen and m_categories. The
 * chips only mirror m_chosen, so a rebuild keeps the choices. "Next" runs apply, which posts the
 * chosen names one after another, syncs and calls onNext; a failed post stops it on this step.
 */
#include "features/onboarding/ui/catalog_step.h"

#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "core/widgets/spinner.h"
#include "features/onboarding/data/onboarding_rules.h"
#include "features/onboarding/texts.h"
#include "features/onboarding/ui/step_frame.h"
#include "features/products/data/catalog_store.h"
#include "features/products/ui/lookups/category_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char *kCatalogCategoriesPath = "/categories";
constexpr const char *kCatalogStarterPath = "/onboarding/starter";

// Collects the objects in the reply's "data" array. Other entries are skipped, and a missing array
// gives an empty list.
QList<json::object> catalogRows(const json::object &reply)
{
    QList<json::object> rows;
    if (const json::array *data = Json::arrayAt(reply, "data"))
        for (const json::value &row : *data)
            if (row.is_object())
                rows.append(row.get_object());
    return rows;
}

} // namespace

CatalogStep::CatalogStep(QWidget *parent)
    : OnboardingStep(parent)
{
    setObjectName(QStringLiteral("catalogStep"));
    followScope(this, [this](AppScope *scope) { attach(scope); });
}

void CatalogStep::attach(AppScope *scope)
{
    // Null scopes are passed over without using up the single start; once a real one has come,
    // later calls change nothing.
    if (!scope || m_started)
        return;
    m_started = true;
    m_scope = scope;
    // The body must exist before load reaches its render. m_loading starts out true, so this first
    // build shows the spinner.
    build();
    load();
}

void CatalogStep::changeEvent(QEvent *event)
{
    OnboardingStep::changeEvent(event);
    // A new language redraws the frame from the members without loading again, so dropped
    // suggestions stay dropped.
    if (event->type() == QEvent::LocaleChange && hasFrame() && l10nOf(this).language() != m_language)
        build();
}

void CatalogStep::build()
{
    m_language = l10nOf(this).language();
    const OnboardingTexts texts(l10nOf(this));
    m_body.create();
    // The button is given apply's own task, so what apply rethrows arrives at the button.
    AsyncButton *next = StepParts::primary(texts.nextArrow(), AppIcons::arrowForward, [this] { return apply(); },
                                           QStringLiteral("catalogNext"));
    auto *frame = new StepFrame({texts.catalogTitle(), texts.catalogSubtitle(), m_body.widget(), next});
    showFrame(frame);
    render();
}

void CatalogStep::render()
{
    const OnboardingTexts texts(l10nOf(this));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Nothing sets m_loading back to true, so the spinner belongs to the first load only; a reload
    // after an import keeps the present content until it is done.
    if (m_loading) {
        auto *box = new QWidget;
        box->setFixedHeight(160);
        auto *centre = new QHBoxLayout(box);
        centre->addWidget(new Spinner(32, 3, AppColors::brand), 0, Qt::AlignCenter);
        column->addWidget(box);
        m_body.swap(content);
        return;
    }

    // Without suggestions the heading goes too, and the step begins with the store's own
    // categories.
    if (!m_suggestions.isEmpty()) {
        column->addWidget(StepParts::heading(texts.catalogSuggested()));
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (qsizetype i = 0; i < m_suggestions.size(); ++i) {
            const QString name = m_suggestions[i];
            auto *chip = new ChoiceChip(name);
            chip->setSelected(m_chosen.contains(name));
            // Numbered by position because names can repeat: the second chip is
            // catalogSuggestion:1 whatever its text.
            ScriptName::set(chip, QStringLiteral("catalogSuggestion:%1").arg(i));
            connect(chip, &QPushButton::clicked, this, [this, name] {
                if (m_chosen.contains(name))
                    m_chosen.remove(name);
                else
                    m_chosen.insert(name);
                // A repeated suggestion shares its choice, so every chip of the name follows.
                const auto all = findChildren<ChoiceChip *>();
                // The search covers the whole step, and the store's categories are chips of the
                // same class that may carry the same text. The name prefix keeps those out.
                for (ChoiceChip *each : all)
                    if (each->text() == name && each->objectName().startsWith(QLatin1String("catalogSuggestion:")))
                        each->setSelected(m_chosen.contains(name));
            });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
        column->addSpacing(8);
    }

    auto *yoursRow = new QHBoxLayout;
    yoursRow->setContentsMargins(0, 0, 0, 0);
    yoursRow->addWidget(StepParts::heading(texts.catalogYours()), 1);
    QPushButton *add = StepParts::outlined(texts.catalogAdd(), AppIcons::add, QStringLiteral("catalogAdd"));
    connect(add, &QPushButton::clicked, this, [this] { Uncaught::detach(addOwn()); });
    yoursRow->addWidget(add);
    column->addLayout(yoursRow);

    if (m_categories.isEmpty()) {
        column->addWidget(StepParts::note(texts.catalogNone(), AppColors::muted));
    } else {
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const json::object &category : m_categories) {
            const QString icon = CatalogStore::categoryIcon(Json::find(category, "icon"));
            auto *chip = new ChoiceChip(Json::text(category, "name"), nullptr, AppIcons::named(QStringView(icon)));
            chip->setIconColor(AppColors::brand);
            chip->setCheckMark(false);
            // Without focus and with mouse events passing through, these chips can be neither
            // clicked nor reached by keyboard: existing categories are shown, not chosen.
            chip->setFocusPolicy(Qt::NoFocus);
            chip->setAttribute(Qt::WA_TransparentForMouseEvents);
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }

    column->addSpacing(8);
    auto *importRow = new QHBoxLayout;
    importRow->setContentsMargins(0, 0, 0, 0);
    QPushButton *import = StepParts::outlined(texts.catalogImport(), AppIcons::uploadFile, QStringLiteral("catalogImport"));
    connect(import, &QPushButton::clicked, this, [this] { Uncaught::detach(importProducts()); });
    importRow->addWidget(import);
    importRow->addStretch(1);
    column->addLayout(importRow);
    m_body.swap(content);
}

QCoro::Task<> CatalogStep::load()
{
    QPointer<QWidget> self(this);
    ApiClient &api = *m_scope->services()->api;
    // Stays in force when there is no session, or when the tenant's business_type is absent or
    // null.
    QString type = QStringLiteral("retail");
    if (const std::optional<Session> session = m_scope->sessionCubit()->session()) {
        // Kept whole while read: the session hands out a copy of its store.
        const json::object tenant = session->tenant();
        if (const json::value *kind = Json::find(tenant, "business_type"); kind && !kind->is_null())
            type = Json::text(*kind);
    }
    try {
        QCoro::Task<json::object> listing = api.get(QString::fromLatin1(kCatalogCategoriesPath));
        const json::object categories = co_await std::move(listing);
        if (!StepParts::shown(self))
            co_return;
        // Stored before the second request, so if that one fails the categories still show. The
        // suggestions are also worked out against this list, which is why it is fetched first.
        m_categories = catalogRows(categories);
        QCoro::Task<json::object> asking = api.get(QString::fromLatin1(kCatalogStarterPath), json::object{{"type", Json::jstr(type)}});
        const json::object starter = co_await std::move(asking);
        if (!StepParts::shown(self))
            co_return;
        const json::array *items = Json::arrayAt(starter, "data");
        m_suggestions = OnboardingRules::suggestions(m_categories, items ? *items : json::array{});
        // Every suggestion starts out chosen. A reload does this afresh, so it also replaces
        // choices made before it.
        m_chosen = QSet<QString>(m_suggestions.begin(), m_suggestions.end());
        // What was made earlier is a category now and no longer offered.
        m_created.clear();
    } catch (...) {
        // The step stays usable with whatever arrived; there is nothing to tell.
    }
    if (!StepParts::shown(self))
        co_return;
    // Reached after success and failure alike, so the spinner gives way in both cases.
    m_loading = false;
    render();
}

QCoro::Task<> CatalogStep::addOwn()
{
    QPointer<QWidget> self(this);
    QCoro::Task<std::optional<json::object>> sheet = showCategorySheet(this, int(m_categories.size()));
    const std::optional<json::object> made = co_await std::move(sheet);
    if (!made || !StepParts::shown(self))
        co_return;
    // The new category is appended from the sheet's answer without a reload, which leaves the
    // suggestions and the choices among them untouched.
    m_categories.append(*made);
    render();
}

QCoro::Task<> CatalogStep::importProducts()
{
    QPointer<QWidget> self(this);
    // What the import page returns is not read; the lists are loaded again however it was closed.
    QCoro::Task<std::optional<std::any>> importing = Nav::pushAndWait(this, Paths::of(Paths::kOnboardingImport));
    co_await std::move(importing);
    if (StepParts::shown(self))
        co_await load();
}

QCoro::Task<> CatalogStep::apply()
{
    QPointer<QWidget> self(this);
    ApiClient &api = *m_scope->services()->api;
    // The list is fixed here, so chips toggled while the requests run do not change what this
    // press creates.
    const QStringList left = OnboardingRules::toCreate(m_suggestions, m_chosen, m_created);
    try {
        for (const QString &name : left) {
            QCoro::Task<json::object> posting =
                api.post(QString::fromLatin1(kCatalogCategoriesPath), json::value(json::object{{"name", Json::jstr(name)}}));
            const json::object reply = co_await std::move(posting);
            if (!StepParts::shown(self))
                co_return;
            if (const json::object *made = Json::objectAt(reply, "data"))
                m_categories.append(*made);
            // Recorded only after the post has succeeded, even if the reply held no object to
            // show. If the third of five fails, two names are in m_created and the next press has
            // three left.
            m_created.append(name);
        }
    } catch (...) {
        // What was made before the failure shows; the button tells the failure.
        if (StepParts::shown(self))
            render();
        // Rethrowing also skips the sync, the toast and onNext, so the owner stays on this step
        // and can press again.
        throw;
    }
    // The scope is checked again because it may have gone during the posts; without it or its sync
    // the step simply moves on. The sync runs even when there was nothing to post.
    if (SyncCubit *sync = m_scope ? m_scope->syncCubit() : nullptr) {
        QCoro::Task<> syncing = sync->syncNow();
        co_await std::move(syncing);
    }
    if (!StepParts::shown(self))
        co_return;
    // Counts m_created, not just this press: two made before a failure and three after it are
    // reported as five.
    if (!m_created.isEmpty())
        toast(this, OnboardingTexts(l10nOf(this)).catalogCreated(int(m_created.size())));
    // Comes last because moving on may replace this step, so nothing here touches it afterwards.
    if (onNext)
        co_await onNext();
}
