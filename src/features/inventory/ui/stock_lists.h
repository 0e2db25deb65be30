#pragma once

#include "core/utils/json.h"
#include "core/widgets/lists/shown_api_list.h"

#include <QWidget>

class ApiClient;
class Clock;

// The four read-only lists of the inventory screen, each a configuration of the shared REST
// list.
class StockList final : public ShownApiList
{
    Q_OBJECT
public:
    enum class Kind { levels, movements, expiring, documents };

    StockList(Kind kind, ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }

private:
    ApiPagedList *makeList() override;

    Kind m_kind;
};

// One row of each list. `now` dates the expiring batches.
namespace StockRowViews {
QWidget *level(QWidget *context, const json::object &row);
QWidget *movement(QWidget *context, const json::object &row);
QWidget *expiring(QWidget *context, const json::object &row, const QDateTime &now);
QWidget *document(QWidget *context, const json::object &row);
QString documentTypeLabel(QWidget *context, const QString &type);
} // namespace StockRowViews
