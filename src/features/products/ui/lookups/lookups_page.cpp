/*
 * Shows the categories, brands and units of the shop as three tabs, each a list that can be added
 * to, edited and deleted from. A list asks the api for its entries as soon as it is made, and
 * render() turns the current state into one view: error, loading, empty or cards. Changes go
 * through coroutines that open a dialog, call the api and then run load() again, so the cards come
 * from a fresh reply and not from local edits. The widget can be destroyed while a coroutine
 * waits, so a QPointer is checked before members are touched again.
 */
#include "features/products/ui/lookups/lookups_page.h"

#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/surface_card.h"
#include "features/products/data/catalog_store.h"
#include "features/products/texts.h"
#include "features/products/ui/form/lookup_dropdown.h"
#include "features/products/ui/lookups/category_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>

namespace {

constexpr int kCategoryBadge = 40;

// A round badge with the category's icon in its colour on the same colour, faint.
class CategoryBadge final : public QWidget
{
public:
    // The colour has to be read before the icon, because the icon is tinted with m_color when it
    // is made.
    CategoryBadge(const json::object &category, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kCategoryBadge, kCategoryBadge);
        m_color = AppColors::fromHex(Json::textOpt(category, "color"));
        m_icon = AppIcons::named(CatalogStore::categoryIcon(Json::find(category, "icon")), m_color);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ground = m_color;
        ground.setAlphaF(0.15f);
        p.setPen(Qt::NoPen);
        p.setBrush(ground);
        p.drawEllipse(rect());
        // Ten pixels off each side of the 40 pixel badge leave a 20 by 20 icon in the middle.
        m_icon.paint(&p, rect().adjusted(10, 10, -10, -10));
    }

private:
    QColor m_color;
    QIcon m_icon;
};

// Asks for a sync after a saved brand or unit. Without a scope or a sync cubit it does nothing.
void syncAfterLookupChange(const QWidget *widget)
{
    if (AppScope *scope = scopeOf(widget); scope && scope->syncCubit())
        scope->syncCubit()->syncNow();
}

} // namespace

// The add button is not put in the layout: it floats over the list and placeAddButton() positions
// it. It must exist before render() is called, since render() ends by placing it. Rendering before
// load() gives the list its loading view while the first request is under way.
LookupList::LookupList(LookupKind kind, ProductsApi api, QWidget *parent) : QWidget(parent), m_kind(kind), m_api(api)
{
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_add = new QPushButton(AppIcons::icon(AppIcons::add, AppColors::white), addLabel(), this);
    AppButtons::confirm(m_add);
    m_add->setMinimumHeight(48);
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    render();
    load();
}

QString LookupList::addLabel() const
{
    const ProductsTexts texts(l10nOf(this));
    return m_kind == LookupKind::categories ? texts.newCategory()
           : m_kind == LookupKind::brands   ? texts.lookupNewBrand()
                                            : texts.newUnit();
}

void LookupList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Made before the page stands in its window, and again on a language change.
    if (event->type() == QEvent::LocaleChange) {
        m_add->setText(addLabel());
        placeAddButton();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        placeAddButton();
    }
}

void LookupList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

// Puts the button in the bottom end corner, 20 pixels from both edges: at the right, or at the
// left in a right-to-left layout. In a list 400 wide and 600 high, a button 160 by 48 lands at x =
// 400 - 160 - 20 = 220 and y = 600 - 48 - 20 = 532. It has to run again whenever the size, the
// label or the direction changes.
void LookupList::placeAddButton()
{
    m_add->adjustSize();
    const QSize size(m_add->sizeHint().width() + 24, std::max(48, m_add->sizeHint().height()));
    const int margin = 20;
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - size.width() - margin;
    m_add->setGeometry(QRect(QPoint(x, height() - size.height() - margin), size));
    // A view added by render() is newer than the button and would be stacked over it without this.
    m_add->raise();
}

QCoro::Task<> LookupList::load()
{
    QPointer<LookupList> self(this);
    // The copy lives in the coroutine's frame, so the call does not depend on a member of a widget
    // that may go away during the wait.
    ProductsApi api = m_api;
    try {
        QList<json::object> entries = co_await api.lookup(m_kind);
        if (!self)
            co_return;
        // Entries are replaced only on success, and the old error is cleared with them. A failed
        // reload keeps the earlier entries but sets m_error, which render() looks at first.
        m_entries = std::move(entries);
        m_error = nullptr;
    } catch (...) {
        if (!self)
            co_return;
        m_error = std::current_exception();
    }
    render();
}

// Builds the new view from m_error and m_entries, then swaps it for the one shown. The order of
// the tests matters: an error wins over entries from an earlier load, and no entries at all means
// no reply yet, which differs from a reply with an empty list. A reload does not call this until
// its result is in, so the old view stays up meanwhile.
void LookupList::render()
{
    QWidget *next = nullptr;
    if (m_error) {
        next = new ErrorState(m_error, [this] { load(); });
    } else if (!m_entries) {
        next = new LoadingView(6);
    } else if (m_entries->isEmpty()) {
        next = new EmptyState({.icon = AppIcons::inbox});
    } else {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 88); // room under the last card for the add button
        column->setSpacing(8);
        for (const json::object &entry : std::as_const(*m_entries))
            column->addWidget(card(entry));
        column->addStretch();
        scroll->setWidget(content);
        next = scroll;
    }
    if (m_shown) {
        m_body->removeWidget(m_shown);
        // Deleted later, not at once, because the swap can be set off from a button inside this
        // very view.
        m_shown->deleteLater();
    }
    m_shown = next;
    m_body->addWidget(next);
    placeAddButton();
}

QWidget *LookupList::card(const json::object &entry)
{
    auto *card = new SurfaceCard;
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(12);
    if (m_kind == LookupKind::categories)
        row->addWidget(new CategoryBadge(entry, card));
    auto *name = new ElidedLabel(Json::text(entry, "name"), card);
    name->setFont(AppText::font(14.5, 600));
    row->addWidget(name, 1);
    const auto button = [card](char16_t glyph, QColor color) {
        auto *b = new QToolButton(card);
        AppButtons::icon(b);
        b->setIcon(AppIcons::icon(glyph, color));
        return b;
    };
    QToolButton *editButton = button(AppIcons::edit, AppColors::slate);
    editButton->setObjectName(QStringLiteral("edit"));
    QToolButton *deleteButton = button(AppIcons::deleteBin, AppColors::red);
    deleteButton->setObjectName(QStringLiteral("delete"));
    // Both handlers hold their own copy of the entry, as a reference into m_entries would dangle
    // once load() replaces the list.
    connect(editButton, &QToolButton::clicked, this, [this, entry] { edit(entry); });
    connect(deleteButton, &QToolButton::clicked, this, [this, entry] { remove(entry); });
    row->addWidget(editButton);
    row->addWidget(deleteButton);
    return card;
}

// Categories open their sheet; its result serves only as the sign to reload. Brands and units go
// through edit() with an empty object, which has no id, so saveLookup() is given none.
QCoro::Task<> LookupList::add()
{
    QPointer<LookupList> self(this);
    if (m_kind == LookupKind::categories) {
        QCoro::Task<std::optional<json::object>> sheet = showCategorySheet(this, m_entries ? int(m_entries->size()) : 0);
        const std::optional<json::object> saved = co_await std::move(sheet);
        if (saved && self)
            co_await load();
        co_return;
    }
    QCoro::Task<> adding = edit(json::object());
    co_await std::move(adding);
}

// The entry is taken by value because it is needed after the first wait, when the card that
// started the edit may be gone.
QCoro::Task<> LookupList::edit(json::object entry)
{
    QPointer<LookupList> self(this);
    const std::optional<qint64> id = Json::intOpt(entry, "id");
    if (m_kind == LookupKind::categories) {
        // Each call is made before its await: GCC 12 destroys temporaries of an awaited call
        // twice (here the category copied into an optional).
        QCoro::Task<std::optional<json::object>> sheet =
            showCategorySheet(this, m_entries ? int(m_entries->size()) : 0, entry);
        const std::optional<json::object> saved = co_await std::move(sheet);
        if (saved && self)
            co_await load();
        co_return;
    }
    const ProductsTexts texts(l10nOf(this));
    PromptOptions options;
    options.initial = Json::text(entry, "name");
    QCoro::Task<std::optional<QString>> prompt = promptDialog(this, texts.name(), options);
    const std::optional<QString> name = co_await std::move(prompt);
    // No name means the prompt was left without an answer, so nothing is sent.
    if (!name || !self)
        co_return;
    ProductsApi api = m_api;
    try {
        // A brand or unit is its name only; whatever else it carries is the server's.
        json::object body;
        body["name"] = Json::jval(*name);
        co_await api.saveLookup(m_kind, std::move(body), id);
    } catch (...) {
        // After a failed save there is neither a sync nor a reload, and the cards stay as they
        // were.
        if (self)
            showError(self, std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    syncAfterLookupChange(this);
    co_await load();
}

QCoro::Task<> LookupList::remove(json::object entry)
{
    QPointer<LookupList> self(this);
    const std::optional<qint64> id = Json::intOpt(entry, "id");
    // An entry without an id cannot be named to the api, so it ends here, before any question is
    // asked.
    if (!id)
        co_return;
    const ProductsTexts texts(l10nOf(this));
    ConfirmOptions options;
    options.danger = true;
    QCoro::Task<bool> question = confirmDialog(this, texts.deleteNamed(Json::text(entry, "name")), options);
    const bool confirmed = co_await std::move(question);
    if (!confirmed || !self)
        co_return;
    ProductsApi api = m_api;
    try {
        co_await api.deleteLookup(m_kind, *id);
    } catch (...) {
        if (self)
            showError(self, std::current_exception());
        co_return;
    }
    // No sync: the local catalogue drops the entry at the next one.
    if (self)
        co_await load();
}

LookupsPage::LookupsPage(AppServices &services, QWidget *parent) : QWidget(parent)
{
    const ProductsTexts texts(l10nOf(this));
    const ProductsApi api(*services.api, *services.catalog);
    // The order here is what list() and the tabs below rely on: they pick the lists by position.
    for (const LookupKind kind : {LookupKind::categories, LookupKind::brands, LookupKind::units})
        m_lists.append(new LookupList(kind, api));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new DeskTabsPage({.icon = AppIcons::category,
                               .title = texts.categories(),
                               .back = true,
                               .tabs = {{texts.categories(), AppIcons::category, m_lists.at(0)},
                                        {texts.brands(), AppIcons::sell, m_lists.at(1)},
                                        {texts.units(), AppIcons::straighten, m_lists.at(2)}}});
    layout->addWidget(m_tabs);
}

LookupList *LookupsPage::list(LookupKind kind) const
{
    // The numeric value of the kind is the index, so the enum's values must follow the order in
    // which the constructor appends the lists.
    return m_lists.at(int(kind));
}
