/*
 * Tells online from offline by the reported kinds; an empty list is offline.
 */
#include "core/platform/connectivity.h"

#include <algorithm>

bool Connectivity::isOnline(const QList<ConnectionKind> &kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [](ConnectionKind kind) { return kind != ConnectionKind::None; });
}
