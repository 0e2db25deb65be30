/*
 * Works out the wizard's steps: askType() reads the lock flag, a missing one meaning ask, and
 * steps() puts the type step first on that answer.
 */
#include "features/onboarding/data/onboarding_flow.h"

namespace OnboardingFlow {

bool askType(const json::object &settings)
{
    const json::value *locked = settings.if_contains("business_type_locked");
    return !(locked && locked->is_bool() && locked->as_bool());
}

QList<Step> steps(bool askType)
{
    QList<Step> list;
    if (askType)
        list << Step::type;
    list << Step::store << Step::payments << Step::catalog << Step::printer << Step::branches << Step::staff;
    return list;
}

} // namespace OnboardingFlow
