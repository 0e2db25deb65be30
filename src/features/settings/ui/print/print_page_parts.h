#pragma once

#include <QString>

#include <functional>

class QLabel;
class QWidget;

// Glyphs of the icon font used only by the device settings pages, kept here so the widely
// included icon header does not grow.
namespace PrintPageIcons {
inline constexpr char16_t bluetooth = 0xE1A7;
inline constexpr char16_t check = 0xE5CA;
inline constexpr char16_t lockOpen = 0xE898;
inline constexpr char16_t pointOfSale = 0xF17E;
} // namespace PrintPageIcons

namespace PrintPageParts {

// A card of the device settings pages: an optional title (bold) with an optional trailing
// control, then the body.
QWidget *card(const QString &title, QWidget *body, QWidget *trailing = nullptr);
// A grey help line that wraps.
QLabel *help(const QString &text, int px = 12);
// Minus, the value with its unit, plus; each button reports -1 or +1. Named `name` so tests
// find "<name>Minus", "<name>Value" and "<name>Plus".
QWidget *stepper(const QString &name, const QString &value, bool canLower, bool canRaise,
                 const std::function<void(int)> &step, int valuePx = 16);

} // namespace PrintPageParts
