#pragma once

#include "core/pagination/paged_cubit.h"
#include "features/invoices/data/invoices_api.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ChoiceChip;
class DeskPage;
class InvoicePanel;
class QPushButton;
class QVBoxLayout;
class SegmentedChoice;
class Session;
template<typename T>
class DeskPagedTable;

using InvoiceList = PagedCubit<json::object>;

// The invoices section: sales, purchases and their returns page by page, filtered and
// sorted, with the chosen invoice in the side panel and returns started from here.
class InvoicesPage final : public QWidget
{
    Q_OBJECT
public:
    // The rights of `session` decide the types, "All" and the return action.
    InvoicesPage(ApiClient &api, const Session &session, QWidget *parent = nullptr);
    ~InvoicesPage() override;

    InvoiceList &list() const { return *m_list; }
    SegmentedChoice *typeChoice() const { return m_types; }
    ChoiceChip *creditChip() const { return m_credit; }
    DeskPagedTable<json::object> *table() const { return m_table; }
    // None while no invoice is chosen.
    InvoicePanel *panel() const;
    // None without a return permission.
    QPushButton *returnButton() const { return m_return; }
    QStringList columnLabels() const { return m_columns; }
    void select(const std::optional<json::object> &invoice);

private:
    void buildTable();
    void chooseType(const QString &type);
    QCoro::Task<> startReturn();

    ApiClient &m_client;
    InvoicesApi m_api;
    InvoiceList *m_list;
    DeskPage *m_desk;
    SegmentedChoice *m_types;
    ChoiceChip *m_credit;
    QPushButton *m_return = nullptr;
    QVBoxLayout *m_tableSlot;
    DeskPagedTable<json::object> *m_table = nullptr;
    bool m_tableShowsType = false;
    bool m_canSell = false;
    QStringList m_columns;
    std::optional<json::object> m_selected;
};
