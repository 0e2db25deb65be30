#pragma once

#include "core/pagination/paged_cubit.h"
#include "core/utils/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <optional>

class ApiClient;
class Clock;
class DeskPage;
class OnShown;
class QMenu;
class QPushButton;
class SearchField;
class SegmentedChoice;
class SortMenu;
template<typename T>
class DeskPagedTable;

using ContactsCubit = PagedCubit<json::object>;

// The contacts list's three-dot menu: import and the import template for users who add
// contacts, and the export of every contact of the shown type for anyone who sees the list.
class ContactsMenu final : public QToolButton
{
    Q_OBJECT
public:
    static constexpr int kExportPage = 100;

    ContactsMenu(ApiClient &client, QString type, std::function<void()> reload, QWidget *parent = nullptr);

    void setType(const QString &type) { m_type = type; }
    const QString &type() const { return m_type; }
    // The keys of the entries shown ("import", "template", "export").
    QStringList entries() const;
    QMenu *popup() const { return m_menu; }

    QCoro::Task<> openImport();
    QCoro::Task<> downloadTemplate();
    QCoro::Task<> exportAll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    ApiClient &m_client;
    QString m_type;
    std::function<void()> m_reload;
    QMenu *m_menu;
};

// The page body: the type, search, sort and balance controls, the table and the panel of the
// chosen contact.
class ContactsView final : public QWidget
{
    Q_OBJECT
public:
    ContactsView(ApiClient &client, ContactsCubit &cubit, Clock *clock, QWidget *parent = nullptr);

    DeskPage *desk() const { return m_desk; }
    DeskPagedTable<json::object> *table() const { return m_table; }
    SegmentedChoice *typeChoice() const { return m_type; }
    SegmentedChoice *balanceChoice() const { return m_balance; }
    SearchField *search() const { return m_search; }
    SortMenu *sortMenu() const { return m_sort; }
    ContactsMenu *menu() const { return m_menu; }
    QPushButton *addButton() const { return m_add; }
    const std::optional<json::object> &selected() const { return m_selected; }

    void select(const std::optional<json::object> &contact);
    void chooseType(const QString &type);
    void chooseBalance(const QString &side);
    QCoro::Task<> addContact();

private:
    QString shownType() const;
    void refreshAdd();

    ApiClient &m_client;
    ContactsCubit &m_cubit;
    DeskPage *m_desk = nullptr;
    DeskPagedTable<json::object> *m_table = nullptr;
    SegmentedChoice *m_type = nullptr;
    SegmentedChoice *m_balance = nullptr;
    SearchField *m_search = nullptr;
    SortMenu *m_sort = nullptr;
    ContactsMenu *m_menu = nullptr;
    QPushButton *m_add = nullptr;
    std::optional<json::object> m_selected;
};

// The route's screen: the list state (customers, first page asked at once) and the view,
// which reloads when the section comes back and after writes.
class ContactsPage final : public QWidget
{
    Q_OBJECT
public:
    explicit ContactsPage(ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);
    ~ContactsPage() override;

    ContactsCubit &cubit() { return *m_cubit; }
    // None until the page is first shown.
    ContactsView *view() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();

    ApiClient &m_client;
    Clock *m_clock;
    std::unique_ptr<ContactsCubit> m_cubit;
    QPointer<ContactsView> m_view;
    QPointer<OnShown> m_holder;
};

// Every contact of `type`, page after page of `ContactsMenu::kExportPage`, whatever the list
// shows; the screen's filters do not apply.
QCoro::Task<QList<json::object>> fetchAllContacts(ApiClient &client, QString type);
