#pragma once

#include "core/utils/json.h"
#include "core/widgets/lists/shown_api_list.h"

#include <QWidget>

class ApiClient;
class Clock;

// The four read-only lists of the money screen, each a configuration of the shared REST list.
class FinanceList final : public ShownApiList
{
    Q_OBJECT
public:
    enum class Kind { payments, expenses, shifts, journal };

    FinanceList(Kind kind, ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }

private:
    ApiPagedList *makeList() override;

    Kind m_kind;
};

// One row of each list, made from the row texts of the data layer.
namespace FinanceRowViews {
QWidget *payment(QWidget *context, const json::object &row);
QWidget *expense(QWidget *context, const json::object &row);
QWidget *shift(QWidget *context, const json::object &row);
QWidget *journal(QWidget *context, const json::object &row);
} // namespace FinanceRowViews
