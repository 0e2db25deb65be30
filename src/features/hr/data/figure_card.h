#pragma once

#include <QString>

#include <optional>

// One card of an employee's figure grid. The grid belongs to the HR screens; the profile that
// fills it only names these types.
namespace HrFigures {

enum class Tone { green, amber, red, blue, teal, slate };

struct FigureCard
{
    QString label;
    QString value;
    std::optional<QString> note;
    Tone tone = Tone::teal;
};

} // namespace HrFigures
