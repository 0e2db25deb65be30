#pragma once

#include "core/utils/json.h"

#include <QWidget>

class ApiClient;
class ApiPagedList;
class Clock;

// The four read-only lists of the inventory screen, each a configuration of the shared REST
// list. The list is made when the view is first shown, so its toolbar speaks the screen's
// language.
class StockList final : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { levels, movements, expiring, documents };

    StockList(Kind kind, ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // None before the first showing.
    ApiPagedList *list() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();

    Kind m_kind;
    ApiClient &m_client;
    Clock *m_clock;
    ApiPagedList *m_list = nullptr;
};

// One row of each list. `now` dates the expiring batches.
namespace StockRowViews {
QWidget *level(QWidget *context, const json::object &row);
QWidget *movement(QWidget *context, const json::object &row);
QWidget *expiring(QWidget *context, const json::object &row, const QDateTime &now);
QWidget *document(QWidget *context, const json::object &row);
QString documentTypeLabel(QWidget *context, const QString &type);
} // namespace StockRowViews
