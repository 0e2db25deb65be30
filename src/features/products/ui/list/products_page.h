#pragma once

#include "core/pagination/paged_cubit.h"
#include "core/widgets/built_when_shown.h"
#include "features/products/data/product.h"
#include "features/products/data/products_api.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class AppServices;
class ApiClient;
class Clock;
class DeskPage;
class HardwareScannerListener;
class OnShown;
class ProductsMenu;
class QComboBox;
class QGridLayout;
class QToolButton;
class SearchField;
class SegmentedChoice;
template<typename T>
class DeskPagedTable;

// The search, category, segment and sort controls above the products table; each sets its
// filters on the shared list.
class ProductsToolbar final : public QWidget
{
    Q_OBJECT
public:
    ProductsToolbar(PagedCubit<Product> &cubit, CatalogStore &catalog, Clock *clock = nullptr, QWidget *parent = nullptr);

    SearchField *search() const { return m_search; }
    QComboBox *categories() const { return m_categories; }
    SegmentedChoice *segments() const { return m_segments; }
    QToolButton *sortButton() const { return m_sort; }
    QString segment() const { return m_segment; }

    void chooseSegment(const QString &segment);
    // One of the sort menu's values ("name:asc", ...).
    void chooseSort(const QString &value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadCategories(CatalogStore &catalog);
    void arrange();

    PagedCubit<Product> &m_cubit;
    QGridLayout *m_grid;
    std::optional<bool> m_wrapped;
    SearchField *m_search;
    QComboBox *m_categories;
    SegmentedChoice *m_segments;
    QToolButton *m_sort;
    QString m_segment = QStringLiteral("all");
};

// The figures over the products table: the products under the filters, those running low,
// and for users who see costs the stock at cost and its expected profit.
class ProductsStats final : public QWidget
{
    Q_OBJECT
public:
    ProductsStats(PagedCubit<Product> &cubit, ApiClient &api, bool seesCost, const QWidget *context,
                  QWidget *parent = nullptr);

    // Asks for the low-stock count and, for a user who sees costs, the stock value.
    void load();

    std::optional<qint64> lowStock() const { return m_lowStock; }
    std::optional<double> costValue() const { return m_costValue; }
    std::optional<double> expectedProfit() const { return m_profit; }
    // The shown values, card by card.
    QStringList values() const;

private:
    void rebuild();

    PagedCubit<Product> &m_cubit;
    ApiClient &m_api;
    bool m_seesCost;
    QPointer<const QWidget> m_context;
    std::optional<qint64> m_lowStock;
    std::optional<double> m_costValue;
    std::optional<double> m_profit;
    // The stock value could not be had and none was shown before: its cards read "—", not 0.
    bool m_valueFailed = false;
    QList<QWidget *> m_cards;
};

// The page body: stats, toolbar, the table and the panel of the chosen product.
class ProductsView final : public QWidget
{
    Q_OBJECT
public:
    ProductsView(AppServices &services, PagedCubit<Product> &cubit, ProductsApi api, QWidget *parent = nullptr);

    DeskPage *desk() const { return m_desk; }
    DeskPagedTable<Product> *table() const { return m_table; }
    ProductsToolbar *toolbar() const { return m_toolbar; }
    ProductsStats *stats() const { return m_stats; }
    ProductsMenu *menu() const { return m_menu; }
    OnShown *statsHolder() const { return m_statsHolder; }
    const std::optional<Product> &selected() const { return m_selected; }

    void select(const std::optional<Product> &product);
    // A scanned code: the list searches for it; the search box keeps what it shows.
    void scanned(const QString &code);
    // Opens the form for a new product (none) or product `id`, and reloads after a save.
    QCoro::Task<> openForm(std::optional<qint64> id);

private:
    QWidget *buildStockCell(const Product &product);
    QWidget *addButton();

    AppServices &m_services;
    PagedCubit<Product> &m_cubit;
    DeskPage *m_desk = nullptr;
    DeskPagedTable<Product> *m_table = nullptr;
    ProductsToolbar *m_toolbar = nullptr;
    ProductsStats *m_stats = nullptr;
    OnShown *m_statsHolder = nullptr;
    ProductsMenu *m_menu = nullptr;
    HardwareScannerListener *m_scanner = nullptr;
    std::optional<Product> m_selected;
};

// The route's screen: the shared list state (first page asked at once) and the view, which
// reloads when the section comes back and after writes.
class ProductsPage final : public BuiltWhenShown
{
    Q_OBJECT
public:
    explicit ProductsPage(AppServices &services, QWidget *parent = nullptr);
    ~ProductsPage() override;

    PagedCubit<Product> &cubit() { return *m_cubit; }
    // None until the page is first shown.
    ProductsView *view() const { return m_view; }

private:
    void build() override;

    AppServices &m_services;
    ProductsApi m_api;
    std::unique_ptr<PagedCubit<Product>> m_cubit;
    QPointer<ProductsView> m_view;
    QPointer<OnShown> m_holder;
};
