#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <optional>

class ApiClient;
class Clock;
class DateRangeBar;
class PagedRows;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SearchField;

// The account statement of one contact for a period: opening balance, each movement with its
// running balance, the period's totals and the closing balance, as the service works them
// out; exported as a workbook or printed on A4 from oldest to newest.
class StatementView final : public QWidget
{
    Q_OBJECT
public:
    StatementView(ApiClient &client, qint64 contactId, QString name, Clock *clock = nullptr, QWidget *parent = nullptr);

    const std::optional<json::object> &statement() const { return m_statement; }
    std::exception_ptr error() const { return m_error; }
    bool newestFirst() const { return m_newestFirst; }
    const QString &from() const { return m_from; }
    const QString &to() const { return m_to; }
    // "loading", "error", "empty" or "rows".
    QString situation() const;

    SearchField *search() const { return m_search; }
    QPushButton *orderButton() const { return m_order; }
    QToolButton *printButton() const { return m_print; }
    QToolButton *shareButton() const { return m_share; }
    QToolButton *exportButton() const { return m_export; }
    DateRangeBar *dateBar() const { return m_dates; }
    PagedRows *rows() const { return m_rows; }
    // The four summary figures in order; empty before the first statement.
    QStringList summary() const;

    QCoro::Task<> load();
    void flipOrder();
    QCoro::Task<> exportSheet();
    QCoro::Task<> print(bool share);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QWidget *buildRow(int index);
    // The rows of the statement on show (none before the first answer).
    const json::array &shownRows() const;

    ApiClient &m_client;
    qint64 m_id;
    QString m_name;
    Clock *m_clock;
    std::optional<json::object> m_statement;
    // The order the held rows came in. The button flips `m_newestFirst` before the reload that
    // follows it answers (or fails); a file built meanwhile must still run oldest to newest.
    bool m_statementNewestFirst = true;
    std::exception_ptr m_error;
    QString m_searchText;
    bool m_newestFirst = true;
    QString m_from;
    QString m_to;
    quint64 m_loads = 0;
    bool m_started = false;

    SearchField *m_search = nullptr;
    QPushButton *m_order = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_share = nullptr;
    QToolButton *m_export = nullptr;
    DateRangeBar *m_dates = nullptr;
    QWidget *m_tiles = nullptr;
    QList<QLabel *> m_figures;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_errorHolder = nullptr;
    QWidget *m_empty = nullptr;
    PagedRows *m_rows = nullptr;
};
