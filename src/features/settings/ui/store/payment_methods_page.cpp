#include "features/settings/ui/store/payment_methods_page.h"

#include "core/auth/payment_rules.h"
#include "core/auth/session_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/page_scaffold.h"
#include "features/settings/data/settings_saver.h"
#include "features/settings/ui/store/payment_methods_editor.h"
#include "features/settings/ui/store/texts.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

PaymentMethodsPage::PaymentMethodsPage(ApiClient &api, SessionCubit &session, std::shared_ptr<Clock> clock,
                                       QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session)
{
    setObjectName(QStringLiteral("paymentMethodsPage"));
    const SettingsStoreTexts texts(l10nOf(this));
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);
    auto *intro = new QLabel(texts.paymentMethodsIntro());
    intro->setWordWrap(true);
    intro->setFont(AppText::font(13));
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    column->addWidget(intro);
    const std::optional<Session> signedIn = session.session();
    m_editor = new PaymentMethodsEditor(api, signedIn.value_or(Session()), l10nOf(this).localeName(), std::move(clock),
                                        [this](const json::object &map) { m_map = map; });
    column->addWidget(m_editor);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);

    AsyncButton::Params save;
    save.label = texts.save();
    save.icon = AppIcons::save;
    save.onPressed = [this] { return this->save(); };
    m_save = new AsyncButton(std::move(save));
    m_save->setObjectName(QStringLiteral("saveMethods"));

    PageScaffold::Params frame;
    frame.title = texts.paymentMethods();
    frame.icon = AppIcons::payments;
    frame.body = scroll;
    frame.bottomBar = m_save;
    frame.maxWidth = kMaxWidth;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageScaffold(std::move(frame), this));
}

QCoro::Task<> PaymentMethodsPage::save()
{
    const SettingsStoreTexts texts(l10nOf(this));
    if (!paymentMethodsComplete(m_map)) {
        toast(this, texts.nameEveryMethod(), {}, true);
        co_return;
    }
    QPointer<PaymentMethodsPage> self(this);
    json::object settings;
    settings[PaymentRules::kPaymentMethods] = m_map;
    QCoro::Task<void> saving = saveStoreSettings(this, m_api, m_session, std::move(settings));
    co_await std::move(saving);
    if (self)
        toast(self, SettingsStoreTexts(l10nOf(self)).paymentMethodsSaved());
}
