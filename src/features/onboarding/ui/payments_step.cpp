/*
 * Lets the user edit the store's payment methods and saves them into the store settings before
 * moving on. The editor is made once in the constructor and reports each change into
 * `m_paymentMethods`; `render` only builds the frame and button around it, so a language switch
 * keeps the answers. The button runs `save`, which checks the methods, stores them and then calls
 * `onNext`.
 */
#include "features/onboarding/ui/payments_step.h"

#include "core/auth/payment_rules.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/locale_cubit.h"
#include "core/services/app_services.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "core/widgets/script_name.h"
#include "features/onboarding/texts.h"
#include "features/onboarding/ui/step_frame.h"
#include "features/settings/data/settings_saver.h"
#include "features/settings/ui/store/payment_methods_editor.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

PaymentsStep::PaymentsStep(QWidget *parent)
    : OnboardingStep(parent)
{
    setObjectName(QStringLiteral("paymentsStep"));
    AppScope *scope = scopeOf(parent ? parent : this);
    // Without a scope, services or session cubit no editor is made: `m_editor` stays null, and
    // `save` later returns without storing.
    if (scope && scope->services() && scope->sessionCubit()) {
        const std::optional<Session> session = scope->sessionCubit()->session();
        const QString language = scope->localeCubit() ? scope->localeCubit()->language().code : QStringLiteral("ar");
        // The callback hands over the whole map, and `save` reads that copy, not the editor.
        m_editor = new PaymentMethodsEditor(*scope->services()->api, session.value_or(Session()), language,
                                            scope->services()->clock,
                                            [this](const json::object &map) { m_paymentMethods = map; });
    }
    render();
}

void PaymentsStep::render()
{
    const OnboardingTexts texts(l10nOf(this));
    AsyncButton::Params action;
    action.label = texts.next();
    action.icon = AppIcons::arrowForward;
    action.onPressed = [this] { return save(); };
    m_next = new AsyncButton(std::move(action));
    ScriptName::set(m_next, QStringLiteral("paymentsNext"));

    // The editor and the rules it holds outlive a rebuild of the frame around it.
    if (m_editor)
        m_editor->setParent(nullptr);
    // The editor was detached above, so it is no child of the old frame when `showFrame` schedules
    // that frame for deletion.
    auto *frame = new StepFrame({texts.stepPayments(), texts.paymentsSubtitle(), m_editor, m_next});
    showFrame(frame);
}

QCoro::Task<> PaymentsStep::save()
{
    const OnboardingTexts texts(l10nOf(this));
    if (!paymentMethodsComplete(m_paymentMethods)) {
        toast(this, texts.paymentsNameEach(), {}, true);
        co_return;
    }
    AppScope *scope = scopeOf(this);
    if (!scope || !scope->services() || !scope->sessionCubit())
        co_return;
    // The step can be closed while the request runs, so its members may be touched after the wait
    // only once this pointer has been checked.
    QPointer<PaymentsStep> self(this);
    json::object settings;
    settings[PaymentRules::kPaymentMethods] = m_paymentMethods;
    // If this throws, the exception leaves the coroutine here, and neither the toast nor `onNext`
    // is reached.
    QCoro::Task<void> saving = saveStoreSettings(this, *scope->services()->api, *scope->sessionCubit(), std::move(settings));
    co_await std::move(saving);
    if (Layers::isClosed(self))
        co_return;
    // The texts are fetched again because the language may have changed during the wait.
    toast(self, OnboardingTexts(l10nOf(self)).paymentsSaved());
    if (onNext)
        co_await onNext();
}

void PaymentsStep::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange && hasFrame())
        render();
}
