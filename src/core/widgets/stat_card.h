#pragma once

#include "core/widgets/hover_lift.h"

#include <QColor>

#include <optional>

class FitLabel;

// A figure on a card: an icon tile in the card's colour, a small caption, the value (shrunk
// to fit, never wrapped) and an optional note in the card's colour. No tap action.
class StatCard final : public HoverLift
{
    Q_OBJECT
public:
    struct Params
    {
        QString label{};
        QString value{};                // formatted by the caller
        std::optional<char16_t> icon{}; // an AppIcons glyph
        QColor color{};
        std::optional<QString> note{};
    };

    explicit StatCard(Params params, QWidget *parent = nullptr);

    FitLabel *valueLabel() const { return m_value; }

private:
    FitLabel *m_value;
};
