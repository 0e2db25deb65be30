/*
 * Maps a set-up step to what the wizard needs for it: a fresh control, a title in the current
 * language and an icon name. The three functions keep no state and each switches over the same
 * enum, so a new step needs a case in all three, or it falls through to the last return.
 */
#include "features/onboarding/ui/onboarding_steps.h"

#include "core/widgets/context.h"
#include "features/onboarding/texts.h"
#include "features/onboarding/ui/branches_step.h"
#include "features/onboarding/ui/catalog_step.h"
#include "features/onboarding/ui/onboarding_step.h"
#include "features/onboarding/ui/payments_step.h"
#include "features/onboarding/ui/printer_step.h"
#include "features/onboarding/ui/staff_step.h"
#include "features/onboarding/ui/store_step.h"
#include "features/onboarding/ui/type_step.h"

// The new control is handed its parent at construction, so Qt deletes it with that parent, and a
// step that looks up its scope in its constructor can already find it there.
OnboardingStep *onboardingStepControl(OnboardingFlow::Step step, QWidget *parent)
{
    using Step = OnboardingFlow::Step;
    switch (step) {
    case Step::type:
        return new TypeStep(parent);
    case Step::store:
        return new StoreStep(parent);
    case Step::payments:
        return new PaymentsStep(parent);
    case Step::catalog:
        return new CatalogStep(parent);
    case Step::printer:
        return new PrinterStep(parent);
    case Step::branches:
        return new BranchesStep(parent);
    case Step::staff:
        return new StaffStep(parent);
    }
    // Reached only by a value outside the cases above; the caller still gets a control rather than
    // null.
    return new StoreStep(parent);
}

QString onboardingStepTitle(OnboardingFlow::Step step, const QWidget *context)
{
    // The title is a plain string in the language of this moment, so it must be asked for again
    // after a language switch.
    const OnboardingTexts texts(l10nOf(context));
    using Step = OnboardingFlow::Step;
    switch (step) {
    case Step::type:
        return texts.stepStoreType();
    case Step::store:
        return texts.stepStoreDetails();
    case Step::payments:
        return texts.stepPayments();
    case Step::catalog:
        return texts.stepProducts();
    case Step::printer:
        return texts.stepPrinter();
    case Step::branches:
        return texts.stepBranches();
    case Step::staff:
        return texts.stepStaff();
    }
    return {};
}

QString onboardingStepIcon(OnboardingFlow::Step step)
{
    using Step = OnboardingFlow::Step;
    switch (step) {
    case Step::type:
        return QStringLiteral("category");
    case Step::store:
        return QStringLiteral("storefront");
    case Step::payments:
        return QStringLiteral("payments");
    case Step::catalog:
        return QStringLiteral("inventory_2");
    case Step::printer:
        return QStringLiteral("print");
    case Step::branches:
        return QStringLiteral("store");
    case Step::staff:
        return QStringLiteral("groups");
    }
    return QStringLiteral("store");
}
