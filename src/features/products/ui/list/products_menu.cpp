/*
 * Fills a three-dot button's menu from the user's rights and runs what is chosen. The entries are
 * a list of keys, and each rebuild turns the keys into actions in that order. Every action starts
 * a detached coroutine, and those that go on after a wait first check through a QPointer that the
 * button still exists and is shown. The list state is held by reference and must outlive the menu:
 * import refreshes it and the sticker entry reads its current page.
 */
#include "features/products/ui/list/products_menu.h"

#include "core/errors/uncaught.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "core/widgets/excel_export.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "features/products/data/label_job.h"
#include "features/products/data/products_list_rules.h"
#include "features/products/ui/labels/label_dialog.h"
#include "features/products/ui/list/texts.h"

#include <QMenu>
#include <QPointer>

// Only parts that need no screen are set here; the texts and entries wait until the button is in
// the widget tree, where language and rights can be found.
ProductsMenu::ProductsMenu(PagedCubit<Product> &cubit, ProductsApi api, QWidget *parent)
    : QToolButton(parent), m_cubit(cubit), m_api(api), m_menu(new QMenu(this))
{
    ScriptName::set(this, QStringLiteral("productsMenu"));
    setIcon(AppIcons::icon(AppIcons::moreVert, AppColors::slate));
    AppButtons::icon(this);
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // Rebuilding at each opening lets the entries follow the rights and language of that moment.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { rebuild(); });
}

// The export writes its rows under these titles, so their order must stay in step with the cells
// that ProductsListRules::exportRow gives.
QStringList ProductsMenu::columnTitles(const QWidget *context)
{
    const ProductsListTexts t(l10nOf(context));
    return {t.menuName(),      t.menuBarcode(),      t.menuSku(),           t.menuCategory(),     t.menuUnit(),
            t.menuCostPrice(), t.menuSellingPrice(), t.menuWholesalePrice(), t.menuReorderLevel(), t.menuQuantity()};
}

void ProductsMenu::showEvent(QShowEvent *event)
{
    QToolButton::showEvent(event);
    setToolTip(ProductsListTexts(l10nOf(this)).menuMore());
    rebuild();
}

QStringList ProductsMenu::entries() const
{
    QStringList keys;
    if (can(this, QStringLiteral("categories.manage")))
        keys << QStringLiteral("lookups");
    // One right opens three entries: import, template and export. Stickers need no right here, so
    // the menu is never empty.
    if (can(this, QStringLiteral("products.import")))
        keys << QStringLiteral("import") << QStringLiteral("template") << QStringLiteral("export");
    keys << QStringLiteral("labels");
    return keys;
}

void ProductsMenu::rebuild()
{
    const ProductsListTexts t(l10nOf(this));
    // Clearing deletes the actions the menu owns, and their connections with them, so repeated
    // rebuilds do not pile up handlers.
    m_menu->clear();
    m_entries = entries();
    for (const QString &key : std::as_const(m_entries)) {
        QAction *action = nullptr;
        if (key == QLatin1String("lookups")) {
            action = m_menu->addAction(AppIcons::icon(AppIcons::category, AppColors::slate), t.menuLookups());
            connect(action, &QAction::triggered, this, [this] { Uncaught::detach(openLookups()); });
        } else if (key == QLatin1String("import")) {
            action = m_menu->addAction(AppIcons::icon(AppIcons::uploadFile, AppColors::slate), t.menuImport());
            connect(action, &QAction::triggered, this, [this] { Uncaught::detach(openImport()); });
        } else if (key == QLatin1String("template")) {
            action = m_menu->addAction(AppIcons::icon(AppIcons::fileDownload, AppColors::slate), t.menuTemplate());
            connect(action, &QAction::triggered, this, [this] { Uncaught::detach(downloadTemplate()); });
        } else if (key == QLatin1String("export")) {
            action = m_menu->addAction(AppIcons::icon(AppIcons::tableView, AppColors::slate), t.menuExport());
            connect(action, &QAction::triggered, this, [this] { Uncaught::detach(exportAll()); });
        } else {
            // Any key without a branch above lands here, so a new key in entries() needs its own
            // branch or it would print stickers.
            action = m_menu->addAction(AppIcons::icon(AppIcons::qrCode, AppColors::slate), t.listPrintLabels());
            connect(action, &QAction::triggered, this, [this] { Uncaught::detach(printLabels()); });
        }
        action->setObjectName(key);
    }
}

bool ProductsMenu::stillShown() const
{
    return !Layers::isClosed(this);
}

QCoro::Task<> ProductsMenu::openLookups()
{
    Nav::push(this, Paths::of(Paths::kProductLookups));
    co_return;
}

QCoro::Task<> ProductsMenu::openImport()
{
    QPointer<ProductsMenu> self(this);
    QCoro::Task<std::optional<bool>> waiting = Nav::pushFor<bool>(this, Paths::of(Paths::kProductImport));
    const std::optional<bool> done = co_await std::move(waiting);
    // An empty result is not equal to true, so leaving the import screen without a result does not
    // reload the list.
    if (done == true && self && self->stillShown())
        co_await self->m_cubit.refresh();
}

QCoro::Task<> ProductsMenu::downloadTemplate()
{
    QPointer<ProductsMenu> self(this);
    const ProductsListTexts t(l10nOf(this));
    try {
        // The empty row list makes a sheet that holds just the titles the import expects to share
        // with the export.
        QCoro::Task<std::optional<QString>> saving =
            ExcelExport::saveSheet(this, columnTitles(this), {}, t.menuTemplateTitle());
        co_await std::move(saving);
    } catch (...) {
        if (self && self->stillShown())
            showError(self, std::current_exception());
    }
}

QCoro::Task<> ProductsMenu::exportAll()
{
    QPointer<ProductsMenu> self(this);
    // The copy lives in the coroutine's frame, so the request does not lean on a member of a menu
    // that may be destroyed during the wait.
    ProductsApi api = m_api;
    try {
        QCoro::Task<QList<Product>> fetching = api.all();
        const QList<Product> products = co_await std::move(fetching);
        // The fetch may be long; once the menu is gone or closed, no save is started.
        if (!self || !self->stillShown())
            co_return;
        std::vector<ExcelRow> rows;
        rows.reserve(std::size_t(products.size()));
        for (const Product &product : products)
            rows.push_back(ProductsListRules::exportRow(product));
        QCoro::Task<std::optional<QString>> saving = ExcelExport::saveSheet(
            self, columnTitles(self), std::move(rows), ProductsListTexts(l10nOf(self)).menuProducts());
        co_await std::move(saving);
    } catch (...) {
        if (self && self->stillShown())
            showError(self, std::current_exception());
    }
}

// The jobs cover the loaded page, not the whole catalogue, and start with a count of 0, unlike the
// 1 used for a single product. With no page loaded yet the dialog is asked for with an empty list.
QCoro::Task<> ProductsMenu::printLabels()
{
    QList<LabelJob> jobs;
    if (const auto &page = m_cubit.state().page)
        for (const Product &product : page->data)
            jobs.append(LabelJob{product, 0});
    QCoro::Task<> dialog = showLabelDialog(this, std::move(jobs));
    co_await std::move(dialog);
}
