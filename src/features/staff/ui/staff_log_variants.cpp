#include "features/staff/ui/staff_log_variants.h"

namespace StaffLogVariants {

QWidget *log(const QList<PersonProfile::LogSpec> &, const QString &)
{
    return nullptr;
}

} // namespace StaffLogVariants
