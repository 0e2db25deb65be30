/*
 * Serves the branches of the caller's store: listing, creating, editing and deleting them, setting
 * their opening cash and adding warehouses. Rows are reached through StoreAccess by user id, so a
 * request works on that user's own lists. usesChart decides where a branch's cash box lives, and
 * the box helpers hide that choice from most handlers. Handlers that write check the permission
 * first, then the target and the input, and change rows only after that. Most answer with
 * presentBranch, which adds the computed members to a copy of the stored branch.
 */
#include "fake_server.h"
#include "finance_routes.h"
#include "route_helpers.h"
#include "routes.h"
#include "store_access.h"

#include <cmath>

namespace FakeApi {

namespace {

// A store's branches: each with its own cash box (the seeded store keeps its boxes in the
// chart of accounts, other stores in their "cash_accounts" list) and its warehouses. The
// main branch is the one marked "is_main", else the first one listed.
constexpr std::string_view kBranchesTable = "branches";
constexpr std::string_view kBranchWarehouses = "warehouses";
// Used only where the boxes are a plain list; with a chart, the boxes are the rows of kChartTable
// that are marked "is_cash".
constexpr std::string_view kBranchCashBoxes = "cash_accounts";
constexpr std::string_view kChartTable = "accounts";
constexpr std::string_view kBranchRef = "branch_id";
// Written with the same amount as "balance", so a later difference between the two shows that
// money was booked on the box.
constexpr std::string_view kOpeningBalance = "opening_balance";
// Money figures closer than this are the same amount.
constexpr double kCashSlack = 0.005;

// Built on the first call and kept for the life of the program; branchHasHistory uses it to find a
// warehouse's stock rows without walking the whole table.
const Index &stockByWarehouse()
{
    static const Index index = Index::field("warehouse_id");
    return index;
}

// Serves for warehouse, box and account ids as well. A missing or unreadable value gives 0, so a
// row without a branch reference belongs to no branch with a real id.
qint64 branchIdOf(const json::value *value)
{
    return qint64(numberOf(value).value_or(0));
}

// A 1 or the text "true" does not count, only the JSON boolean.
bool exactlyTrue(const json::object &row, std::string_view key)
{
    const json::value *value = row.if_contains(jkey(key));
    return value && value->is_bool() && value->get_bool();
}

// For branches 3 and 5 with 5 marked "is_main" the result is 5; with no mark it is 3, the first
// listed. The order of the list therefore matters, and the first branch added to an empty store
// becomes its main one.
std::optional<qint64> mainBranchId(const json::array &branches)
{
    for (const json::value &row : branches)
        if (row.is_object() && exactlyTrue(row.get_object(), "is_main"))
            return branchIdOf(row.get_object().if_contains("id"));
    if (!branches.empty() && branches.front().is_object())
        return branchIdOf(branches.front().get_object().if_contains("id"));
    return std::nullopt;
}

// The pointer leads into the given array: writes through it are kept, but adding or erasing
// branches can leave it dangling.
json::object *branchById(json::array &branches, qint64 id)
{
    for (json::value &row : branches)
        if (row.is_object() && branchIdOf(row.get_object().if_contains("id")) == id)
            return &row.get_object();
    return nullptr;
}

// True only for the seeded store and only when it has a chart; a seeded store without one falls
// back to its plain list of boxes.
bool usesChart(State &state, qint64 userId)
{
    return StoreAccess::isSeeded(state, userId) && FinanceControl::hasChart(state);
}

// A row with some other "system_key" is not the branch's own box, even if it names the same
// branch; a missing key is accepted like "cash".
bool isBranchCashBox(const json::object &box, qint64 branchId)
{
    const QString key = textOf(box, "system_key");
    return branchIdOf(box.if_contains(jkey(kBranchRef))) == branchId && (key.isEmpty() || key == QLatin1String("cash"));
}

// The branch's own cash box, changed in place.
json::object *cashBoxOf(State &state, qint64 userId, qint64 branchId)
{
    // In the chart, "is_cash" must also be true. That is how a box retired by deleteBranch drops
    // out of the search. The scan only reads, and the one matching row is then fetched for change
    // by its place.
    if (usesChart(state, userId)) {
        const json::array &accounts = state.rows(kChartTable);
        for (std::size_t place = 0; place < accounts.size(); ++place) {
            const json::object *row = accounts[place].if_object();
            if (row && exactlyTrue(*row, "is_cash") && isBranchCashBox(*row, branchId))
                return &state.rowAt(kChartTable, place);
        }
        return nullptr;
    }
    // These rows carry no "is_cash" mark, so the branch reference and the system key decide alone.
    // The first match is returned.
    for (json::value &row : StoreAccess::rows(state, userId, kBranchCashBoxes))
        if (row.is_object() && isBranchCashBox(row.get_object(), branchId))
            return &row.get_object();
    return nullptr;
}

// What each of the store's cash boxes holds by its id: in the seeded store's chart, the figure
// Home and the treasury show (its booked balance with the till's takings on top); a store that
// lists its boxes has nothing on top of their balances.
QHash<qint64, double> heldByBox(State &state, qint64 userId)
{
    return usesChart(state, userId) ? FinanceControl::heldInBoxes(state) : QHash<qint64, double>{};
}

// The held figure wins over the booked one: a balance of 100 with 130 held gives 130. A box not in
// the map gives its balance, which is the case for each box of a store that lists them.
double heldIn(const json::object &box, const QHash<qint64, double> &held)
{
    const double booked = numberOf(box.if_contains("balance")).value_or(0);
    return held.value(branchIdOf(box.if_contains("id")), booked);
}

json::object presentBranch(State &state, qint64 userId, const json::object &branch, std::optional<qint64> mainId,
                           const QHash<qint64, double> &held)
{
    // Works on a copy, so the members computed below never get into the stored branch.
    json::object out = branch;
    const qint64 id = branchIdOf(branch.if_contains("id"));
    // With no main branch the optional is empty, which equals no id, so the result is false.
    out["is_main"] = mainId == id;
    if (!out.contains("is_active"))
        out["is_active"] = true;
    const json::object *box = cashBoxOf(state, userId, id);
    // A branch without a cash box shows 0 instead of leaving the member out.
    out["cash_balance"] = box ? heldIn(*box, held) : 0.0;
    json::array warehouses;
    for (const json::value &row : StoreAccess::rows(state, userId, kBranchWarehouses))
        if (row.is_object() && branchIdOf(row.get_object().if_contains(jkey(kBranchRef))) == id)
            warehouses.push_back(row);
    out["warehouses"] = std::move(warehouses);
    return out;
}

std::optional<Response> branchNameProblem(const json::object &body)
{
    if (textOf(body, "name").trimmed().isEmpty())
        return invalid("name", QStringLiteral("The name field is required."));
    return std::nullopt;
}

// A missing or null amount passes here, which suits the optional "opening_cash" of a new branch;
// setOpeningCash has to ask for its amount before it calls this. Zero is allowed, a negative or
// unreadable value is not.
std::optional<Response> amountProblem(const json::value *value, std::string_view field)
{
    const std::optional<double> amount = numberOf(value);
    if (value && !value->is_null() && (!amount || *amount < 0))
        return invalid(field, QStringLiteral("The amount must be a number of 0 or more."));
    return std::nullopt;
}

// One above the highest id present, and 1 for an empty list. In a registered store whose first
// branch is 401, the next one is 402.
qint64 nextRowId(const json::array &rows)
{
    qint64 top = 0;
    for (const json::value &row : rows)
        if (row.is_object())
            top = std::max(top, branchIdOf(row.get_object().if_contains("id")));
    return top + 1;
}

// Adds the box in whichever place usesChart names, marked so that cashBoxOf finds it again.
// Balance and opening balance start equal, which is what lets setOpeningCash still correct the
// amount.
void openCashBox(State &state, qint64 userId, qint64 branchId, const QString &branchName, double amount)
{
    const QString name = QStringLiteral("خزينة %1").arg(branchName);
    if (usesChart(state, userId)) {
        // The new account is placed under the first asset account that has no parent itself; if
        // there is none, it becomes a top-level account.
        std::optional<qint64> assetRoot;
        for (const json::value &row : state.rows(kChartTable)) {
            const json::object *account = row.if_object();
            const json::value *parent = account ? account->if_contains("parent_id") : nullptr;
            if (account && textOf(*account, "type") == QLatin1String("asset") && (!parent || parent->is_null())) {
                assetRoot = branchIdOf(account->if_contains("id"));
                break;
            }
        }
        const qint64 id = state.nextId(kChartTable);
        state.append(kChartTable, json::object{{"id", id},
                                               {"code", jstr(QStringLiteral("10%1").arg(id))},
                                               {"name", jstr(name)},
                                               {"type", "asset"},
                                               {"parent_id", assetRoot ? json::value(*assetRoot) : json::value(nullptr)},
                                               {"is_cash", true},
                                               {jkey(kBranchRef), branchId},
                                               {"system_key", "cash"},
                                               {"is_default", true},
                                               {"balance", amount},
                                               {jkey(kOpeningBalance), amount}});
        return;
    }
    json::array &boxes = StoreAccess::rows(state, userId, kBranchCashBoxes);
    boxes.push_back(json::object{{"id", nextRowId(boxes)},
                                 {jkey(kBranchRef), branchId},
                                 {"name", jstr(name)},
                                 {"system_key", "cash"},
                                 {"is_default", true},
                                 {"balance", amount},
                                 {jkey(kOpeningBalance), amount}});
}

Response listBranches(const Request &request, State &state)
{
    const qint64 userId = *request.userId;
    // Taken as a copy: presentBranch asks StoreAccess for the warehouses, which may add a missing
    // list to the store while this loop runs.
    const json::array branches = StoreAccess::rows(state, userId, kBranchesTable);
    // The main branch and the held amounts are worked out once for the whole list, not again for
    // each branch.
    const std::optional<qint64> mainId = mainBranchId(branches);
    const QHash<qint64, double> held = heldByBox(state, userId);
    json::array out;
    for (const json::value &row : branches)
        if (row.is_object())
            out.push_back(presentBranch(state, userId, row.get_object(), mainId, held));
    return Response::ok(std::move(out));
}

Response createBranch(const Request &request, State &state)
{
    const qint64 userId = *request.userId;
    if (!userCan(state, userId, "branches.manage"))
        return Response::error(403, QStringLiteral("This action is unauthorized."));
    const json::object body = request.jsonObject();
    if (std::optional<Response> problem = branchNameProblem(body))
        return *problem;
    // Both checks come before the first write, so a refused request leaves neither a branch nor a
    // cash box behind.
    if (std::optional<Response> problem = amountProblem(body.if_contains("opening_cash"), "opening_cash"))
        return *problem;
    json::array &branches = StoreAccess::rows(state, userId, kBranchesTable);
    const qint64 id = nextRowId(branches);
    const QString name = textOf(body, "name").trimmed();
    json::object branch{{"id", id},
                        {"name", jstr(name)},
                        {"address", jstr(textOf(body, "address").trimmed())},
                        {"phone", jstr(textOf(body, "phone").trimmed())},
                        {"is_active", true}};
    // The list gets a copy; the local branch is what the reply is built from.
    branches.push_back(branch);
    // A box is opened even when no amount was sent, starting at 0, so a new branch has its own
    // from the start.
    openCashBox(state, userId, id, name, numberOf(body.if_contains("opening_cash")).value_or(0));
    // The main branch and the held amounts are read after the writes, so that the reply counts the
    // new branch and its box.
    return Response::ok(presentBranch(state, userId, branch, mainBranchId(StoreAccess::rows(state, userId, kBranchesTable)),
                                      heldByBox(state, userId)),
                        QStringLiteral("Saved."));
}

Response updateBranch(const Request &request, State &state)
{
    const qint64 userId = *request.userId;
    if (!userCan(state, userId, "branches.manage"))
        return Response::error(403, QStringLiteral("This action is unauthorized."));
    const json::object body = request.jsonObject();
    json::array &branches = StoreAccess::rows(state, userId, kBranchesTable);
    // A path without a usable id gives a null branch and so the same 404 as an unknown one.
    json::object *branch = request.idParam() ? branchById(branches, *request.idParam()) : nullptr;
    if (!branch)
        return Response::error(404, QStringLiteral("Not found."));
    if (std::optional<Response> problem = branchNameProblem(body))
        return *problem;
    (*branch)["name"] = jstr(textOf(body, "name").trimmed());
    // A key that was not sent keeps its stored value, while one sent empty clears it. The name
    // differs: it is required on each update.
    for (const char *key : {"phone", "address"})
        if (body.contains(key))
            (*branch)[key] = jstr(textOf(body, key).trimmed());
    // The id can be read without a test here, because a branch was found by it above.
    const bool isMain = mainBranchId(branches) == *request.idParam();
    if (const json::value *active = body.if_contains("is_active"); active && active->is_bool())
        (*branch)["is_active"] = isMain || active->get_bool(); // the main branch never stops
    const json::object saved = *branch;
    return Response::ok(presentBranch(state, userId, saved, mainBranchId(branches), heldByBox(state, userId)),
                        QStringLiteral("Saved."));
}

// The cash box's amount may be set again only while nothing else has moved it: no expense or
// transfer booked against it, and no takings of the till on top of it.
Response setOpeningCash(const Request &request, State &state)
{
    const qint64 userId = *request.userId;
    if (!userCan(state, userId, "branches.manage"))
        return Response::error(403, QStringLiteral("This action is unauthorized."));
    const json::object body = request.jsonObject();
    // amountProblem lets a missing amount pass, so it has to be refused here first; the amount is
    // read without a test further down.
    const json::value *amountValue = body.if_contains("amount");
    if (!amountValue || amountValue->is_null())
        return invalid("amount", QStringLiteral("The amount field is required."));
    if (std::optional<Response> problem = amountProblem(amountValue, "amount"))
        return *problem;
    const qint64 id = request.idParam().value_or(0);
    if (!branchById(StoreAccess::rows(state, userId, kBranchesTable), id))
        return Response::error(404, QStringLiteral("Not found."));
    json::object *box = cashBoxOf(state, userId, id);
    const double amount = *numberOf(amountValue);
    // A branch that has no cash box yet gets one now, with this amount as its opening balance.
    if (!box) {
        openCashBox(state, userId, id, QString::number(id), amount);
    } else {
        const double booked = numberOf(box->if_contains("balance")).value_or(0);
        const std::optional<double> opening = numberOf(box->if_contains(jkey(kOpeningBalance)));
        // An opening of 200 with 150 booked is refused, as an expense or transfer has moved it. So
        // is 200 booked with 230 held: the 30 on top is far beyond the 0.005 allowed for rounding.
        // A box without an opening balance is judged by the second test alone.
        if ((opening && *opening != booked) || std::abs(heldIn(*box, heldByBox(state, userId)) - booked) > kCashSlack)
            return invalid("amount", QStringLiteral("Money has already moved in this cash box."));
        (*box)["balance"] = amount;
        (*box)[jkey(kOpeningBalance)] = amount;
    }
    // The branch was found above and nothing has removed it since, so the result is read without a
    // null test.
    const json::object *branch = branchById(StoreAccess::rows(state, userId, kBranchesTable), id);
    return Response::ok(presentBranch(state, userId, *branch, mainBranchId(StoreAccess::rows(state, userId, kBranchesTable)),
                                      heldByBox(state, userId)),
                        QStringLiteral("Saved."));
}

// Whether the branch has a history that deleting it would orphan: invoices, stock or expenses.
bool branchHasHistory(State &state, qint64 userId, qint64 id)
{
    for (const json::value &row : state.rows("invoices"))
        if (row.is_object() && branchIdOf(row.get_object().if_contains(jkey(kBranchRef))) == id)
            return true;
    // Stock is tied to warehouses, not to branches, so the search goes through each warehouse of
    // the branch. The lookup key is the id as text, "401" for warehouse 401.
    for (const json::value &row : StoreAccess::rows(state, userId, kBranchWarehouses)) {
        if (!row.is_object() || branchIdOf(row.get_object().if_contains(jkey(kBranchRef))) != id)
            continue;
        const std::string key = std::to_string(branchIdOf(row.get_object().if_contains("id")));
        const json::array &stock = state.rows("stock");
        for (const std::size_t place : state.lookup("stock", stockByWarehouse(), key))
            if (stock[place].is_object() && numberOf(stock[place].get_object().if_contains("quantity")).value_or(0) != 0)
                return true;
    }
    // Expenses are matched by the account they were paid from, so they can be traced to the branch
    // only through its cash box.
    if (const json::object *box = cashBoxOf(state, userId, id)) {
        const qint64 boxId = branchIdOf(box->if_contains("id"));
        for (const json::value &row : state.rows("expenses"))
            if (row.is_object() && branchIdOf(row.get_object().if_contains("paid_from_account_id")) == boxId)
                return true;
    }
    return false;
}

Response deleteBranch(const Request &request, State &state)
{
    const qint64 userId = *request.userId;
    if (!userCan(state, userId, "branches.manage"))
        return Response::error(403, QStringLiteral("This action is unauthorized."));
    const qint64 id = request.idParam().value_or(0);
    if (!branchById(StoreAccess::rows(state, userId, kBranchesTable), id))
        return Response::error(404, QStringLiteral("Not found."));
    // The main branch is refused whatever its history. As the first listed counts as main when
    // none is marked, a store's only branch cannot be deleted either.
    if (mainBranchId(StoreAccess::rows(state, userId, kBranchesTable)) == id)
        return Response::error(422, QStringLiteral("The main branch cannot be deleted."));
    if (branchHasHistory(state, userId, id))
        return Response::error(422, QStringLiteral("This branch has invoices, stock or expenses and cannot be deleted."));
    // Removes the rows whose given member equals the branch id: "id" for the branch itself, the
    // branch reference for rows that belong to it. erase returns the next row, so the loop steps
    // forward only past rows it keeps.
    const auto dropOf = [id](json::array &rows, std::string_view key) {
        for (auto it = rows.begin(); it != rows.end();)
            it = it->is_object() && branchIdOf(it->get_object().if_contains(jkey(key))) == id ? rows.erase(it) : it + 1;
    };
    dropOf(StoreAccess::rows(state, userId, kBranchesTable), "id");
    dropOf(StoreAccess::rows(state, userId, kBranchWarehouses), kBranchRef);
    // The box is still found after the branch is gone, because the search goes by the branch
    // reference stored in the box.
    if (json::object *box = cashBoxOf(state, userId, id))
        (*box)["is_cash"] = false; // kept for the books; no longer a cash box of the session
    // With a chart the account stays and only loses its cash mark above; a store that lists its
    // boxes has the row taken out altogether.
    if (!usesChart(state, userId))
        dropOf(StoreAccess::rows(state, userId, kBranchCashBoxes), kBranchRef);
    return Response::ok(nullptr, QStringLiteral("Deleted."));
}

Response createWarehouse(const Request &request, State &state)
{
    const qint64 userId = *request.userId;
    if (!userCan(state, userId, "warehouses.manage"))
        return Response::error(403, QStringLiteral("This action is unauthorized."));
    const json::object body = request.jsonObject();
    if (textOf(body, "name").trimmed().isEmpty())
        return invalid("name", QStringLiteral("The name field is required."));
    // A missing "branch_id" reads as 0 and is refused below like an unknown branch.
    const qint64 branchId = branchIdOf(body.if_contains(jkey(kBranchRef)));
    if (!branchById(StoreAccess::rows(state, userId, kBranchesTable), branchId))
        return invalid(kBranchRef, QStringLiteral("The selected branch is invalid."));
    json::array &warehouses = StoreAccess::rows(state, userId, kBranchWarehouses);
    // The first warehouse of a branch becomes its default and later ones do not, as long as one is
    // marked. Warehouses of other branches do not count.
    bool hasDefault = false;
    for (const json::value &row : warehouses)
        hasDefault = hasDefault
                     || (row.is_object() && branchIdOf(row.get_object().if_contains(jkey(kBranchRef))) == branchId
                         && exactlyTrue(row.get_object(), "is_default"));
    json::object warehouse{{"id", nextRowId(warehouses)},
                           {jkey(kBranchRef), branchId},
                           {"name", jstr(textOf(body, "name").trimmed())},
                           {"is_default", !hasDefault}};
    // The list takes a copy, which leaves the local object free to be moved into the reply.
    warehouses.push_back(warehouse);
    return Response::ok(std::move(warehouse), QStringLiteral("Saved."));
}

} // namespace

// The ":id" part of a path is what the handlers read through idParam. None of these routes is
// public, and each handler takes the caller's id from the request without testing it.
void installBranchRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/branches"), listBranches);
    server.route(QStringLiteral("POST"), QStringLiteral("/branches"), createBranch);
    server.route(QStringLiteral("PUT"), QStringLiteral("/branches/:id"), updateBranch);
    server.route(QStringLiteral("PUT"), QStringLiteral("/branches/:id/opening-cash"), setOpeningCash);
    server.route(QStringLiteral("DELETE"), QStringLiteral("/branches/:id"), deleteBranch);
    server.route(QStringLiteral("POST"), QStringLiteral("/warehouses"), createWarehouse);
}

} // namespace FakeApi
