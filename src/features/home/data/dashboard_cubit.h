#pragma once

#include "core/utils/cubit.h"
#include "core/utils/json.h"

#include <QColor>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class ApiClient;
class HomeTexts;

struct DashboardState
{
    std::optional<json::object> data;
    bool loading = true;
    std::exception_ptr error;

    // The map or list under `key` in the data; empty when either is missing.
    json::object section(std::string_view key) const;
    json::array list(std::string_view key) const;
};

// The home screen's figures, all from one GET of the dashboard.
class DashboardCubit final : public Cubit<DashboardState>
{
public:
    using Fetch = std::function<QCoro::Task<json::object>(QString path)>;

    explicit DashboardCubit(ApiClient &api, QObject *parent = nullptr);
    explicit DashboardCubit(Fetch fetch, QObject *parent = nullptr);

    // Returns when the request has ended; never throws. Once data has arrived a failed load
    // keeps it and only records the failure.
    QCoro::Task<> load();

private:
    Fetch m_fetch;
};

// One figure tile of the dashboard.
struct DashboardTile
{
    enum class Kind { TodaySales, TodayInvoices, TodayProfit, ThisMonth, OwedToYou, YouOwe, RunningLow, ExpiringSoon };
    Kind kind;
    QString label;
    QString value;
    QColor colour;
};

// The two tile rows from the dashboard's data: the first only when the data has the day's
// figures; the second always holds the stock alerts.
struct DashboardTiles
{
    std::vector<DashboardTile> first;
    std::vector<DashboardTile> second;

    static DashboardTiles of(const json::object &data, const HomeTexts &texts);
};

// A shortcut of the home screen.
struct QuickAction
{
    QString permission;
    QString label;
    QString route;
    enum class Icon { Till, Truck, AddBox, RequestQuote, QrScanner } icon;
};
// The shortcuts the user may use, in their fixed order. `addLabel` is the store profile's own
// "add" text ("Add product").
std::vector<QuickAction> quickActions(const std::function<bool(const QString &)> &can,
                                      const HomeTexts &texts, const QString &addLabel);
