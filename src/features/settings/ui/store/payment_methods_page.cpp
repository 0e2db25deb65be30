/*
 * Puts the payment methods editor into the shared page frame and saves what it reports. The editor
 * hands over its rule map after each change, m_map keeps the latest one, and Save sends that map
 * without asking the editor again. The editor is made once in the constructor, while build() makes
 * the frame around it.
 */
#include "features/settings/ui/store/payment_methods_page.h"

#include "core/auth/payment_rules.h"
#include "core/auth/session_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/script_name.h"
#include "features/settings/data/settings_saver.h"
#include "features/settings/ui/store/payment_methods_editor.h"
#include "features/settings/ui/store/store_page_frame.h"
#include "features/settings/ui/store/texts.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

PaymentMethodsPage::PaymentMethodsPage(ApiClient &api, SessionCubit &session, const QString &languageCode,
                                       std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session)
{
    setObjectName(QStringLiteral("paymentMethodsPage"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    const std::optional<Session> signedIn = session.session();
    // With nobody signed in the editor starts from an empty session. It calls back first from the
    // event loop, so m_map is empty until then and the constructor has finished before the
    // callback touches it.
    m_editor = new PaymentMethodsEditor(api, signedIn.value_or(Session()), languageCode, std::move(clock),
                                        [this](const json::object &map) { m_map = map; });
    build();
}

void PaymentMethodsPage::build()
{
    m_language = l10nOf(this).language();
    const SettingsStoreTexts texts(l10nOf(this));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);
    auto *intro = new QLabel(texts.paymentMethodsIntro());
    intro->setWordWrap(true);
    intro->setFont(AppText::font(13));
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    column->addWidget(intro);
    // The editor and its rules outlive a rebuild of the frame around them.
    column->addWidget(m_editor);
    column->addStretch(1);

    AsyncButton::Params save;
    save.label = texts.save();
    save.icon = AppIcons::save;
    save.onPressed = [this] { return this->save(); };
    m_save = new AsyncButton(std::move(save));
    ScriptName::set(m_save, QStringLiteral("saveMethods"));
    replaceStorePageFrame(m_root, m_frame, storePageFrame(texts.paymentMethods(), AppIcons::payments, content, kMaxWidth, m_save));
}

QCoro::Task<> PaymentMethodsPage::save()
{
    const SettingsStoreTexts texts(l10nOf(this));
    // An incomplete map stops the save with an error toast, and nothing is sent.
    if (!paymentMethodsComplete(m_map)) {
        toast(this, texts.nameEveryMethod(), {}, true);
        co_return;
    }
    QPointer<PaymentMethodsPage> self(this);
    json::object settings;
    settings[PaymentRules::kPaymentMethods] = m_map;
    QCoro::Task<void> saving = saveStoreSettings(this, m_api, m_session, std::move(settings));
    co_await std::move(saving);
    // A failed save leaves the coroutine by its exception, so this toast is not reached. The page
    // may have closed during the wait, and the texts are made anew for the language now in use.
    if (self)
        toast(self, SettingsStoreTexts(l10nOf(self)).paymentMethodsSaved());
}
