#pragma once

#include "fake_state.h"

#include <string_view>

namespace FakeApi {

// The store a signed-in user belongs to: the seeded one lives at the top level of the state,
// every other one is a row of "stores" holding the same members. Routes that change a store's
// own lists (tenant, branches, warehouses, cash boxes) reach them through here, so both kinds
// of store behave alike.
namespace StoreAccess {

bool isSeeded(State &state, qint64 userId);
json::object &tenant(State &state, qint64 userId);
// A list member of the store ("branches", "warehouses", "cash_accounts"); made empty when missing.
json::array &rows(State &state, qint64 userId, std::string_view table);

} // namespace StoreAccess

} // namespace FakeApi
