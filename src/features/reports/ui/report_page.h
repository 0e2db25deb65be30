#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class ApiClient;
class Clock;
class DeskTopBar;
class QCheckBox;
class QToolButton;
class QVBoxLayout;
class ReportCubit;
class ReportTable;
class SessionCubit;
struct ReportDef;
struct ReportViewModel;

// One report: its filters, summary, chart, table with paging, export and print.
class ReportPage final : public QWidget
{
    Q_OBJECT
public:
    // `def` must be a catalogue entry (the route makes sure of it).
    ReportPage(ApiClient &api, SessionCubit &session, const ReportDef &def, Clock *clock = nullptr,
               QWidget *parent = nullptr);

    ReportCubit *cubit() const { return m_cubit; }
    DeskTopBar *topBar() const { return m_topBar; }
    QToolButton *exportButton() const { return m_export; }
    QToolButton *printButton() const { return m_print; }
    QCheckBox *allBranches() const { return m_allBranches; }
    ReportTable *table() const;

    // The filters the screen opens with, for `today`.
    static json::object openingPatch(const ReportDef &def, const QDate &today);

    // Both hold every row of the filters shown, not only the page on screen: the period's
    // totals stand under the period's rows. Failures show as an error.
    QCoro::Task<> exportSheet();
    QCoro::Task<> print();

private:
    void render(bool rebuildFilters);
    QWidget *filters();
    void change(json::object patch);
    // The view of every page of the shown filters; none when the page went meanwhile.
    QCoro::Task<std::optional<ReportViewModel>> wholePeriod();

    const ReportDef &m_def;
    ReportCubit *m_cubit;
    SessionCubit &m_session;
    Clock *m_clock;
    QVBoxLayout *m_layout;
    DeskTopBar *m_topBar = nullptr;
    QToolButton *m_export = nullptr;
    QToolButton *m_print = nullptr;
    QCheckBox *m_allBranches = nullptr;
    QWidget *m_branchSwitch = nullptr;
    QWidget *m_filters = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_area = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_pager = nullptr;
    // Presses of Export and Print whose pages are still being fetched.
    int m_fetchingAll = 0;
};
