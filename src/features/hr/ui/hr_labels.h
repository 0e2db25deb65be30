#pragma once

#include "features/hr/data/hr_rules.h"

#include <QColor>

// The colours of the HR vocabulary: a status tone wherever a status is shown.
namespace HrColors {

QColor of(HrLabels::Tone tone);
QColor ofStatus(const QString &status);

} // namespace HrColors

namespace HrText {

// A name in either script starts at the line's start edge: an Arabic name in an English row
// stays on the left, an English one in an Arabic row on the right.
QString atStart(const QString &text);

} // namespace HrText
