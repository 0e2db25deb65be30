#pragma once

#include "features/hr/data/hr_rules.h"

#include <QColor>

// The colours of the HR vocabulary: a status tone wherever a status is shown.
namespace HrColors {

QColor of(HrLabels::Tone tone);
QColor ofStatus(const QString &status);

} // namespace HrColors
