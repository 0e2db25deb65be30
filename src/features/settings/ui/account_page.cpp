/*
 * Lays out the account page as one scrolling column and runs its three actions: changing the
 * password, setting the PIN and signing out. The constructor creates the widgets, and
 * retranslate() gives them their texts, both at the end of construction and on a later language
 * change. The two save actions are coroutines that may outlive the page, so they copy what they
 * need before waiting and look at the page again before showing the toast.
 */
#include "features/settings/ui/account_page.h"

#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/language_switcher.h"
#include "core/widgets/page_scaffold.h"
#include "features/settings/data/account_form.h"
#include "features/settings/texts.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *sectionTitle(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(AppText::font(15, 700));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::text)));
    return label;
}

} // namespace

// Keeps its own copy of the repository, but only a reference to the session holder, which
// therefore has to outlive the page.
AccountPage::AccountPage(AuthRepository repository, SessionCubit &session, QWidget *parent)
    : QWidget(parent), Retranslatable(this), m_repository(std::make_unique<AuthRepository>(repository)), m_session(session)
{
    setObjectName(QStringLiteral("accountPage"));
    const SettingsTexts texts(l10nOf(this));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    m_languageTitle = sectionTitle(content);
    column->addWidget(m_languageTitle);
    column->addWidget(new LanguageSwitcher(true, content));
    column->addSpacing(8);

    m_passwordTitle = sectionTitle(content);
    column->addWidget(m_passwordTitle);
    AppField::Params current;
    current.label = texts.currentPassword();
    current.obscure = true;
    // The texts are looked up when the validator runs, so an error appears in the language of that
    // moment and not in the one the page was built with.
    current.validator = [this](const QString &text) {
        return AccountForm::currentPasswordError(text, SettingsTexts(l10nOf(this)));
    };
    m_current = new AppField(std::move(current), content);
    m_current->setObjectName(QStringLiteral("currentPassword"));
    column->addWidget(m_current);
    AppField::Params fresh;
    fresh.label = texts.newPassword();
    fresh.obscure = true;
    fresh.validator = [this](const QString &text) {
        return AccountForm::newPasswordError(text, SettingsTexts(l10nOf(this)));
    };
    m_new = new AppField(std::move(fresh), content);
    m_new->setObjectName(QStringLiteral("newPassword"));
    column->addWidget(m_new);
    AsyncButton::Params savePassword;
    // The local parameters share the method's name, so the call needs the explicit this->.
    savePassword.onPressed = [this] { return this->savePassword(); };
    m_savePassword = new AsyncButton(std::move(savePassword), content);
    m_savePassword->setObjectName(QStringLiteral("savePassword"));
    column->addWidget(m_savePassword);
    column->addSpacing(8);

    m_pinTitle = sectionTitle(content);
    column->addWidget(m_pinTitle);
    AppField::Params pin;
    pin.label = texts.pin();
    pin.obscure = true;
    pin.number = true;
    pin.decimal = false;
    m_pin = new AppField(std::move(pin), content);
    m_pin->setObjectName(QStringLiteral("pin"));
    column->addWidget(m_pin);
    AsyncButton::Params savePin;
    savePin.onPressed = [this] { return this->savePin(); };
    m_savePin = new AsyncButton(std::move(savePin), content);
    m_savePin->setObjectName(QStringLiteral("savePin"));
    column->addWidget(m_savePin);
    column->addSpacing(8);

    // Created without a text, like the section titles and save buttons; retranslate() fills it in
    // below.
    m_signOut = new QPushButton(content);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    AppButtons::secondary(m_signOut);
    m_signOut->setIcon(AppIcons::icon(AppIcons::logout, AppColors::slate));
    connect(m_signOut, &QPushButton::clicked, this, &AccountPage::signOut);
    column->addWidget(m_signOut);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which switches the content's background filling on; set earlier, it
    // would be undone and the content would paint over the page's background.
    content->setAutoFillBackground(false);

    // Without a session the frame's title is empty. The name is read once, here, and retranslate()
    // leaves it alone.
    const std::optional<Session> signedIn = session.session();
    PageScaffold::Params frame;
    frame.title = signedIn ? signedIn->userName() : QString();
    frame.body = scroll;
    frame.maxWidth = kMaxWidth;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageScaffold(std::move(frame), this));
    retranslate();
}

// Defined here, where AuthRepository is a complete type: the header only declares it, and the
// unique_ptr member needs the full type to delete it.
AccountPage::~AccountPage() = default;

QCoro::Task<> AccountPage::savePassword()
{
    // Both fields are validated before either result is tested. Joined in one condition, a failing
    // first field would skip the second, and its error would not show.
    const bool currentValid = m_current->validate();
    const bool newValid = m_new->validate();
    if (!currentValid || !newValid)
        co_return;
    // Sent as typed: a password may begin or end with a blank on purpose.
    const QString current = m_current->text();
    const QString password = m_new->text();
    // The copy lives in the coroutine, so the request does not depend on m_repository, which goes
    // with the page.
    AuthRepository repository = *m_repository;
    QPointer<AccountPage> self(this);
    co_await repository.changePassword(current, password);
    // Reached only when the request did not throw; the toast is skipped if the page went away
    // meanwhile.
    if (self)
        toast(self, SettingsTexts(l10nOf(self)).saved());
}

QCoro::Task<> AccountPage::savePin()
{
    // The service decides what a PIN may be; an empty one goes too.
    const QString pin = m_pin->text();
    // Copied for the same reason as in savePassword(): the page may be gone before the answer
    // arrives.
    AuthRepository repository = *m_repository;
    QPointer<AccountPage> self(this);
    co_await repository.setPin(pin);
    if (self)
        toast(self, SettingsTexts(l10nOf(self)).saved());
}

void AccountPage::signOut()
{
    // The holder forgets the session even when the service cannot be told; the router then
    // leaves this page for the sign-in screen.
    Uncaught::detach(m_session.logout());
}

// Sets labels and titles only, never a field's content. Each widget it touches must exist by the
// first call, so a new one has to be created before the constructor's last line.
void AccountPage::retranslate()
{
    const SettingsTexts texts(l10nOf(this));
    m_languageTitle->setText(texts.language());
    m_passwordTitle->setText(texts.changePassword());
    m_pinTitle->setText(texts.quickSwitchPin());
    m_current->setLabel(texts.currentPassword());
    m_new->setLabel(texts.newPassword());
    m_pin->setLabel(texts.pin());
    m_savePassword->setLabel(texts.save());
    m_savePin->setLabel(texts.save());
    m_signOut->setText(texts.signOut());
}

