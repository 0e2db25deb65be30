#pragma once

#include "core/pagination/paged_cubit.h"
#include "core/utils/json.h"
#include "core/widgets/built_when_shown.h"

#include <QWidget>

#include <functional>

class ApiClient;
class Clock;
class DeskTabsPage;
class ListToolbar;
class QToolButton;
template<typename T>
class DeskPagedTable;

// The HR screen: employees with their punch buttons, the attendance records and the payroll
// tab, each shown to the users whose permissions reach it.
class HrPage final : public BuiltWhenShown
{
    Q_OBJECT
public:
    explicit HrPage(ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);

    DeskTabsPage *tabs() const { return m_tabs; }

    // The payroll tab is built by its own screen part; until one is given the tab is left out.
    using PayrollTabFactory = std::function<QWidget *(ApiClient &client)>;
    static void setPayrollTab(PayrollTabFactory factory);

private:
    void build() override;

    ApiClient &m_client;
    Clock *m_clock;
    DeskTabsPage *m_tabs = nullptr;
};

// The employees tab: a desk table over GET /employees with its toolbar.
class EmployeesTable final : public QWidget
{
    Q_OBJECT
public:
    using Row = json::object;

    EmployeesTable(ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);
    ~EmployeesTable() override;

    PagedCubit<Row> *cubit() const { return m_cubit; }
    ListToolbar *toolbar() const { return m_toolbar; }
    DeskPagedTable<Row> *table() const { return m_table; }

private:
    PagedCubit<Row> *m_cubit;
    ListToolbar *m_toolbar;
    DeskPagedTable<Row> *m_table;
};

// The buttons at the end of an employee row: punch (with `attendance.record`) and edit (with
// `employees.manage`).
class RowActions final : public QWidget
{
    Q_OBJECT
public:
    RowActions(json::object employee, std::function<void()> onChanged, QWidget *parent = nullptr);

    QToolButton *punchButton() const { return m_punch; }
    QToolButton *editButton() const { return m_edit; }

private:
    json::object m_employee;
    std::function<void()> m_onChanged;
    QToolButton *m_punch = nullptr;
    QToolButton *m_edit = nullptr;
};

// The attendance tab: the records of every employee as tiles.
class AttendanceTab final : public QWidget
{
    Q_OBJECT
public:
    AttendanceTab(ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);
};
