#pragma once

#include "core/pagination/paged_cubit.h"
#include "features/products/data/product.h"
#include "features/products/data/products_api.h"

#include <QStringList>
#include <QToolButton>

#include <QCoroTask>

class QMenu;

// The products list's three-dot menu: lookups, import, the import template, the export of
// the whole catalogue, and stickers for the page shown. Entries follow the user's rights.
class ProductsMenu final : public QToolButton
{
    Q_OBJECT
public:
    ProductsMenu(PagedCubit<Product> &cubit, ProductsApi api, QWidget *parent = nullptr);

    // The column titles the export and the template share, in the current language.
    static QStringList columnTitles(const QWidget *context);

    // The keys of the entries shown ("lookups", "import", "template", "export", "labels").
    QStringList entries() const;
    QMenu *popup() const { return m_menu; }

    QCoro::Task<> openLookups();
    QCoro::Task<> openImport();
    QCoro::Task<> downloadTemplate();
    QCoro::Task<> exportAll();
    QCoro::Task<> printLabels();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    bool stillShown() const;

    PagedCubit<Product> &m_cubit;
    ProductsApi m_api;
    QMenu *m_menu;
    QStringList m_entries;
};
