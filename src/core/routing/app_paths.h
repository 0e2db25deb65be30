#pragma once

// The paths outside the shell: the redirect sends users to them and the guest screens link
// them, so they sit below both.
namespace AppPaths {
inline constexpr const char *kRoot = "/";
inline constexpr const char *kSplash = "/splash";
inline constexpr const char *kSwitching = "/switching";
inline constexpr const char *kLanguage = "/language";
inline constexpr const char *kLogin = "/login";
inline constexpr const char *kRegister = "/register";
inline constexpr const char *kForgot = "/forgot";
inline constexpr const char *kOnboarding = "/onboarding";
inline constexpr const char *kOnboardingImport = "/onboarding/import";
inline constexpr const char *kHome = "/home";
// The query parameter of /switching that holds the location to come back to.
inline constexpr const char *kSwitchingTo = "to";
} // namespace AppPaths
