#pragma once

#include "core/widgets/hover_lift.h"

#include <QColor>

class FitLabel;

// A figure tile of a desk page's stats row: the icon in a tinted tile, a small caption and
// the value, shrunk to fit rather than wrapped or cut. It never moves or tints on hover.
class DeskStat final : public HoverLift
{
    Q_OBJECT
public:
    struct Params
    {
        char16_t icon{};
        QString label{};
        QString value{}; // formatted by the caller
        QColor color{};
    };

    explicit DeskStat(Params params, QWidget *parent = nullptr);

    FitLabel *valueLabel() const { return m_value; }

private:
    FitLabel *m_value;
};
