#pragma once

#include "core/network/unsure_write.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

class ApiClient;

// The cashier's shift on the service, and how the shift sheet learns what became of an opening
// or a closing whose answer was lost: the current shift tells.
namespace ShiftCalls {

inline constexpr auto kCurrentPath = "/shifts/current";
inline constexpr auto kOpenPath = "/shifts/open";
inline constexpr auto kClosePath = "/shifts/close";

// An opening and a closing are kept in doubt as one kind, under the user whose shift it is: the
// sheet offered afresh after either shows the other, and must not send it in its place.
inline constexpr auto kKind = "shift";
QString target(qint64 userId);
// What a kept opening or closing says of the shift it closed.
inline constexpr auto kClosing = "closing";

// `closing`: the shift being closed, as GET /shifts/current gave it; none when opening one.
UnsureWrite::Check check(ApiClient &api, std::optional<json::object> closing);
// Over a GET /shifts/current reply: an opening landed when a shift is open now; a closing when
// the shift it closed is no longer the open one.
UnsureWrite::Verdict judge(const std::optional<json::object> &closing, const json::object &now);

} // namespace ShiftCalls
