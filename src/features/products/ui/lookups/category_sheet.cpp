/*
 * Shows a form that creates or edits one category and hands the stored JSON object back to whoever
 * opened it. showCategorySheet builds the form inside an overlay route and awaits that route's
 * result. The name stays in its field until saving, while the icon key lives in m_icon, which
 * choose() keeps in step with the tiles. save() validates, sends both through the products API,
 * starts a sync and then pops the route with the reply, which ends the caller's wait.
 */
#include "features/products/ui/lookups/category_sheet.h"

#include "core/charts/chart_model.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/validators.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "features/products/data/catalog_store.h"
#include "features/products/data/products_api.h"
#include "features/products/texts.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kTileFill = QColor(0xF2F5F7);
const QColor kChosenFill = QColor(0xD2EEEB);

} // namespace

QString CategorySheet::colorFor(int count)
{
    // New categories take the charts' colours in turn, so a category keeps its colour there.
    return ChartModel::chartPaletteName(count);
}

CategorySheet::CategorySheet(OverlayRoute &route, ProductsApi api, int count, std::optional<json::object> category,
                             QWidget *parent)
    : QWidget(parent), m_route(&route), m_api(std::make_unique<ProductsApi>(api)), m_count(count),
      m_category(std::move(category))
{
    const ProductsTexts texts(l10nOf(&route));
    const QString icon = m_category ? Json::text(*m_category, "icon") : QString();
    // A new category, or an edited one whose icon text is empty, starts with the "category" key,
    // so m_icon is not empty when the sheet opens.
    m_icon = icon.isEmpty() ? QStringLiteral("category") : icon;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);
    auto *title = new QLabel(m_category ? texts.category() : texts.newCategory(), this);
    title->setFont(AppText::font(18, 700));
    column->addWidget(title);

    const Validators validators(l10nOf(&route));
    m_name = new AppField({.label = texts.name(),
                           .text = m_category ? Json::text(*m_category, "name") : QString(),
                           .validator = [validators](const QString &text) { return validators.required(text); },
                           .autofocus = true},
                          this);
    column->addWidget(m_name);

    auto *iconsLabel = new QLabel(texts.chooseIcon(), this);
    iconsLabel->setFont(AppText::font(13, 600));
    column->addWidget(iconsLabel);
    auto *wrap = new QWidget(this);
    auto *flow = new FlowLayout(wrap, kTileGap, kTileGap);
    for (const QString &key : CatalogStore::categoryIconKeys()) {
        auto *tile = new QToolButton(wrap);
        // The object name carries the icon key; choose() reads it back to find the chosen tile and
        // to look up each tile's picture.
        tile->setObjectName(key);
        tile->setFixedSize(kTile, kTile);
        tile->setIconSize({22, 22});
        tile->setCursor(Qt::PointingHandCursor);
        tile->setAccessibleName(key);
        connect(tile, &QToolButton::clicked, this, [this, key] { choose(key); });
        flow->addWidget(tile);
        m_tiles.append(tile);
    }
    column->addWidget(wrap);
    // Runs after the loop because choose() styles the tiles already in m_tiles; until then they
    // have no icon or style.
    choose(m_icon);

    column->addWidget(new AsyncButton({.label = texts.formSave(), .onPressed = [this]() { return save(); },
                                       .icon = AppIcons::save}));
}

// Stores the key and restyles every tile, so the previous choice loses its highlight without being
// remembered. A key that matches no tile highlights none, yet it stays in m_icon and is saved
// unless the user picks another.
void CategorySheet::choose(const QString &key)
{
    m_icon = key;
    for (QAbstractButton *tile : std::as_const(m_tiles)) {
        const bool chosen = tile->objectName() == key;
        tile->setIcon(AppIcons::named(CatalogStore::categoryIcon(tile->objectName()), chosen ? AppColors::brand : AppColors::slate));
        tile->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: %2 solid %3; border-radius: 10px; }")
                                .arg(AppColors::css(chosen ? kChosenFill : kTileFill),
                                     chosen ? QStringLiteral("1.5px") : QStringLiteral("1px"),
                                     AppColors::css(chosen ? AppColors::brand : AppColors::border)));
        tile->setChecked(chosen);
        tile->setAccessibleDescription(chosen ? QStringLiteral("selected") : QString());
    }
}

QCoro::Task<> CategorySheet::save()
{
    if (!m_name->validate())
        co_return;
    // The sheet can be destroyed while the request is running, so this guarded pointer is what
    // tells the code after the await whether members may still be used.
    QPointer<CategorySheet> self(this);
    json::object body{{"name", Json::jval(m_name->text().trimmed())}, {"icon", Json::jval(m_icon)}};
    // An edited category keeps the colour it has.
    if (!m_category)
        body["color"] = Json::jval(colorFor(m_count));
    const std::optional<qint64> id = m_category ? Json::intOpt(*m_category, "id") : std::nullopt;
    // The copy lives in the coroutine frame, so the API object outlives the sheet if that goes
    // away during the call.
    ProductsApi api = *m_api;
    const json::object saved = co_await api.saveLookup(LookupKind::categories, std::move(body), id);
    // The order matters: m_route is a member and may be read only once self is known to be alive.
    // If the sheet was dismissed meanwhile, the request has still been sent, but no sync is
    // started from here and nothing is popped.
    if (!self || !m_route->isOpen())
        co_return;
    if (AppScope *scope = scopeOf(this); scope && scope->syncCubit())
        scope->syncCubit()->syncNow();
    // Popping comes last, after the scope has been looked up from this widget.
    m_route->pop(saved);
}

QCoro::Task<std::optional<json::object>> showCategorySheet(QWidget *context, int count, std::optional<json::object> category)
{
    AppScope *scope = scopeOf(context);
    // Without services no sheet opens, and the caller gets the same empty result as for a
    // dismissed one.
    if (!scope || !scope->services())
        co_return std::nullopt;
    ProductsApi api(*scope->services()->api, *scope->services()->catalog);
    // Made before the await: GCC 12 destroys a temporary of the awaited call twice, and the
    // builder holds the category.
    DialogBuilder builder = [api, count, category](OverlayRoute &route) -> QWidget * {
        return new CategorySheet(route, api, count, category);
    };
    QCoro::Task<std::optional<json::object>> shown =
        showAdaptiveSheet<json::object>(context, std::move(builder), CategorySheet::kMaxWidth);
    co_return co_await std::move(shown);
}
