#pragma once

// Locations the shell leads to by itself.
namespace ShellPaths {

inline constexpr const char *kSyncCenter = "/settings/sync";
inline constexpr const char *kAccount = "/settings/account";
inline constexpr const char *kInvoiceFinder = "/invoices/find";
inline constexpr const char *kFinderCode = "code";
inline constexpr const char *kTill = "/pos";

} // namespace ShellPaths
