/*
 * Fetches the dashboard in one request and turns the reply into tiles and shortcuts ready to draw.
 * load() publishes a loading state, awaits m_fetch, then publishes either new data or the failure.
 * DashboardTiles::of and quickActions keep no state: they work from the data, texts and permission
 * check passed in, so they can be called again whenever the screen is rebuilt.
 */
#include "features/home/data/dashboard_cubit.h"

#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/utils/fmt.h"
#include "features/home/texts.h"

#include <QPointer>

json::object DashboardState::section(std::string_view key) const
{
    if (!data)
        return {};
    // The caller gets a copy, so it stays valid after a later load replaces the state.
    const json::object *found = Json::objectAt(*data, key);
    return found ? *found : json::object();
}

json::array DashboardState::list(std::string_view key) const
{
    json::array maps;
    if (!data)
        return maps;
    // An entry that is not an object becomes an empty one instead of being dropped, so positions
    // and the count stay as sent and callers can treat each entry as a map.
    if (const json::array *found = Json::arrayAt(*data, key))
        for (const json::value &entry : *found)
            maps.push_back(entry.is_object() ? entry : json::value(json::object()));
    return maps;
}

// Wraps the client's get in a Fetch and delegates, so load() runs the same way for a client and
// for a supplied function.
DashboardCubit::DashboardCubit(ApiClient &api, QObject *parent)
    : DashboardCubit(
          [client = QPointer<ApiClient>(&api)](QString path) -> QCoro::Task<json::object> {
              return client->get(std::move(path));
          },
          parent)
{
}

DashboardCubit::DashboardCubit(Fetch fetch, QObject *parent)
    : Cubit<DashboardState>(DashboardState{}, parent), m_fetch(std::move(fetch))
{
}

QCoro::Task<> DashboardCubit::load()
{
    {
        // Starts from a copy of the current state, which keeps the earlier data in place while the
        // new request runs.
        DashboardState next = state();
        next.loading = true;
        next.error = nullptr;
        emit(std::move(next));
    }
    // The cubit may be destroyed while the request is awaited; this pointer then turns null.
    QPointer<CubitBase> alive(this);
    std::optional<json::object> data;
    std::exception_ptr failure;
    try {
        const json::object reply = co_await m_fetch(QStringLiteral("/dashboard"));
        const json::object *map = Json::objectAt(reply, "data");
        if (!map)
            throw Json::FormatError("The dashboard reply holds no data map.");
        // Copied out because reply ends with the try block.
        data = *map;
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before any use of a member: after the await, this object may be gone.
    if (!alive || isClosed())
        co_return;
    // Read again rather than reused from before the await, as the state may have changed
    // meanwhile.
    DashboardState next = state();
    next.loading = false;
    next.error = failure;
    if (!failure)
        next.data = std::move(data);
    emit(std::move(next));
}

namespace {

const QColor kDashTeal = QColor(QRgb(0x13928C));
const QColor kDashGreen = QColor(QRgb(0x16A34A));
const QColor kDashRed = QColor(QRgb(0xDC2626));
const QColor kDashAmber = QColor(QRgb(0xD97706));
const QColor kDashGrey = QColor(QRgb(0x94A3B8));

// A figure's text parsed as a number; missing or unreadable counts as 0.
bool dashPositive(const json::object &map, std::string_view key)
{
    const json::value *value = Json::find(map, key);
    return value && Fmt::toDouble(Json::text(*value)) > 0;
}

QString dashMoney(const json::object &map, std::string_view key)
{
    return Fmt::money(Json::numOpt(Json::find(map, key)));
}

QString dashPlain(const json::object &map, std::string_view key)
{
    const json::value *value = Json::find(map, key);
    const QString text = value ? Json::text(*value) : QString();
    // A missing or empty count shows as 0, not as a blank tile.
    return text.isEmpty() ? QStringLiteral("0") : text;
}

} // namespace

DashboardTiles DashboardTiles::of(const json::object &data, const HomeTexts &texts)
{
    using K = DashboardTile::Kind;
    DashboardTiles tiles;
    if (const json::object *today = Json::objectAt(data, "today")) {
        tiles.first.push_back({K::TodaySales, texts.todaySales(), dashMoney(*today, "net_sales"), kDashTeal});
        tiles.first.push_back({K::TodayInvoices, texts.todayInvoices(), dashPlain(*today, "count"), kDashTeal});
        // The row has four tiles when the reply holds a gross profit and three when it does not.
        if (Json::find(*today, "gross_profit"))
            tiles.first.push_back({K::TodayProfit, texts.todayProfit(), dashMoney(*today, "gross_profit"), kDashGreen});
        const json::object *month = Json::objectAt(data, "month");
        // A reply without a month still gets its tile, showing a zero amount.
        tiles.first.push_back({K::ThisMonth, texts.thisMonth(),
                               month ? dashMoney(*month, "net_sales") : Fmt::money(0), kDashTeal});
    }
    if (Json::find(data, "receivables"))
        tiles.second.push_back({K::OwedToYou, texts.owedToYou(), dashMoney(data, "receivables"), kDashTeal});
    if (Json::find(data, "payables"))
        tiles.second.push_back({K::YouOwe, texts.youOwe(), dashMoney(data, "payables"),
                                dashPositive(data, "payables") ? kDashRed : kDashGrey});
    // The two stock tiles are added whatever the data holds. A low_stock of 3 gives a red tile,
    // while a missing one gives a grey tile reading 0.
    tiles.second.push_back({K::RunningLow, texts.runningLow(), dashPlain(data, "low_stock"),
                            dashPositive(data, "low_stock") ? kDashRed : kDashGrey});
    tiles.second.push_back({K::ExpiringSoon, texts.expiringSoon(), dashPlain(data, "expiring_soon"),
                            dashPositive(data, "expiring_soon") ? kDashAmber : kDashGrey});
    return tiles;
}

std::vector<QuickAction> quickActions(const std::function<bool(const QString &)> &can,
                                      const HomeTexts &texts, const QString &addLabel)
{
    using I = QuickAction::Icon;
    // The order here is the order on screen, and the first action that passes the permission check
    // gets the filled button.
    const QuickAction all[] = {
        {QStringLiteral("sales.create"), texts.newSale(), Paths::of(Paths::kPos), I::Till},
        {QStringLiteral("purchases.create"), texts.newPurchase(), Paths::of(Paths::kPurchases), I::Truck},
        {QStringLiteral("products.create"), addLabel, Paths::of(Paths::kProductNew), I::AddBox},
        {QStringLiteral("payments.collect"), texts.collectPayment(), Paths::of(Paths::kContacts), I::RequestQuote},
        {QStringLiteral("attendance.record"), texts.attendanceKiosk(), Paths::of(Paths::kKiosk), I::QrScanner},
    };
    std::vector<QuickAction> kept;
    for (const QuickAction &action : all)
        if (can(action.permission))
            kept.push_back(action);
    return kept;
}
