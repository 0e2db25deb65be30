/*
 * Turns status tones into theme colours and makes a name begin at the start edge of the
 * interface's direction.
 */
#include "features/hr/ui/hr_labels.h"

#include "core/theme/app_colors.h"

#include <QGuiApplication>

namespace HrColors {

QColor of(HrLabels::Tone tone)
{
    switch (tone) {
    case HrLabels::Tone::green: return AppColors::Tone::green;
    case HrLabels::Tone::amber: return AppColors::Tone::amber;
    case HrLabels::Tone::blue: return AppColors::Tone::blue;
    case HrLabels::Tone::red: break;
    }
    return AppColors::Tone::red;
}

QColor ofStatus(const QString &status)
{
    return of(HrLabels::statusTone(status));
}

} // namespace HrColors

namespace HrText {

QString atStart(const QString &text)
{
    // An invisible direction mark goes first because automatic text direction follows the first
    // strong character.
    return (QGuiApplication::isRightToLeft() ? QChar(0x200F) : QChar(0x200E)) + text;
}

} // namespace HrText
