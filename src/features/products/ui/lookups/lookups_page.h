#pragma once

#include "core/utils/json.h"
#include "features/products/data/products_api.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <optional>

class AppServices;
class DeskTabsPage;
class QPushButton;
class QVBoxLayout;

// One lookup list (categories, brands or units) with add, rename and delete. Loads when made
// and again after each change made here.
class LookupList final : public QWidget
{
    Q_OBJECT
public:
    LookupList(LookupKind kind, ProductsApi api, QWidget *parent = nullptr);

    LookupKind kind() const { return m_kind; }
    // None until the first reply.
    const std::optional<QList<json::object>> &entries() const { return m_entries; }
    std::exception_ptr error() const { return m_error; }
    QPushButton *addButton() const { return m_add; }

    QCoro::Task<> load();
    QCoro::Task<> add();
    QCoro::Task<> edit(json::object entry);
    QCoro::Task<> remove(json::object entry);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    QString addLabel() const;
    QWidget *card(const json::object &entry);
    void placeAddButton();

    LookupKind m_kind;
    ProductsApi m_api;
    std::optional<QList<json::object>> m_entries;
    std::exception_ptr m_error;
    QVBoxLayout *m_body;
    QWidget *m_shown = nullptr;
    QPushButton *m_add;
};

// The categories, brands and units of the shop, one tab each.
class LookupsPage final : public QWidget
{
    Q_OBJECT
public:
    explicit LookupsPage(AppServices &services, QWidget *parent = nullptr);

    LookupList *list(LookupKind kind) const;

private:
    QList<LookupList *> m_lists;
    DeskTabsPage *m_tabs = nullptr;
};
