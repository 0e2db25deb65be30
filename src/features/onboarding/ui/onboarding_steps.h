#pragma once

#include "features/onboarding/data/onboarding_flow.h"

#include <QString>

class OnboardingStep;
class QWidget;

// The control of one set-up step, made fresh each time its step is entered. The wizard is its
// parent and sits in the application's tree, so a step finds the services with `scopeOf`.
OnboardingStep *onboardingStepControl(OnboardingFlow::Step step, QWidget *parent);

// A step's name in the wizard's side list, and its icon's name in the icon font.
QString onboardingStepTitle(OnboardingFlow::Step step, const QWidget *context);
QString onboardingStepIcon(OnboardingFlow::Step step);
