#pragma once

#include "core/routing/route_table.h"

#include <QList>
#include <QString>

// The sections of the window shell, in section order (which is not the navigation's order).
namespace FeatureRoutes {

// Query parameters the section routes read.
inline constexpr const char *kParentQuery = "parent";
inline constexpr const char *kCodeQuery = "code";
inline constexpr const char *kReturnQuery = "return";
inline constexpr const char *kTypeQuery = "type";
// The invoice finder opens for a return only on exactly this value.
inline constexpr const char *kReturnOn = "1";
inline constexpr const char *kDefaultContactType = "customer";
inline constexpr const char *kDefaultDocumentType = "adjustment";

// The thirteen section routes with their sub-routes; made once.
const QList<RouteDef> &featureRoutes();

// How the import wizard's specifications are named until the wizard itself exists.
QString productImportSpec();
QString contactImportSpec(const QString &type);

} // namespace FeatureRoutes
