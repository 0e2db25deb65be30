#pragma once

#include "features/staff/data/person_profile_rules.h"

#include <QList>
#include <QString>

class QWidget;

// The staff profile's histories as person logs: each spec becomes a variant with its row look.
namespace StaffLogVariants {

// A log of the given histories under an identity key; a new key starts it over.
QWidget *log(const QList<PersonProfile::LogSpec> &specs, const QString &key);

} // namespace StaffLogVariants
