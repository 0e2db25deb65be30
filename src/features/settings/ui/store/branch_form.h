#pragma once

#include "core/utils/json.h"

#include <QCoroTask>

#include <optional>

class ApiClient;
class QWidget;
class SessionCubit;

// The one branch dialog: creates a branch when `branch` is none, else edits that branch map.
// Save stays busy while the branch (and a changed cash box amount) is sent and the session
// refreshed; a failure shows as a toast and leaves the dialog open with its input. Completes
// with the last reply's data map after a save (empty when the reply has none), none when the
// dialog was closed without one.
QCoro::Task<std::optional<json::object>> showBranchForm(QWidget *context, ApiClient &api, SessionCubit &session,
                                                        std::optional<json::object> branch = std::nullopt);

namespace BranchForm {
inline constexpr int kWidth = 440;
} // namespace BranchForm
