#pragma once

#include "core/utils/json.h"

#include <QList>

// Which set-up steps the wizard walks through, without its widgets.
namespace OnboardingFlow {

enum class Step { type, store, payments, catalog, printer, branches, staff };

// The store type is asked for until it is final, and it is final only when the stored flag is
// exactly boolean true: a text "true" or a number leaves it open.
bool askType(const json::object &settings);

// The steps in the order they are walked.
QList<Step> steps(bool askType);

} // namespace OnboardingFlow
