#include "features/auth/ui/switch_user_dialog.h"

#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/app_localizations.h"
#include "core/services/app_services.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/number_input.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/texts.h"
#include "features/auth/ui/texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kPersonGlyph = 0xE7FD;
// The mask of the PIN field: a bullet whatever the platform style draws by default.
constexpr int kBullet = 0x2022;

} // namespace

QString SwitchDialog::nameOf(const json::object &user)
{
    return Json::text(user, kNameKey);
}

SwitchDialog::SwitchDialog(QList<json::object> users, SessionCubit &session, OverlayRoute *route, QWidget *parent)
    : QWidget(parent), m_users(std::move(users)), m_session(session), m_route(route)
{
    const AppLocalizations &l10n = l10nOf(route ? static_cast<QWidget *>(route) : this);
    const AuthTexts texts(l10n);

    auto *content = new QWidget;
    content->setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *chipArea = new QWidget;
    auto *flow = new FlowLayout(chipArea, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const json::object &user : std::as_const(m_users)) {
        auto *chip = new QPushButton(AppIcons::icon(kPersonGlyph, AppColors::slate), nameOf(user));
        chip->setObjectName(QStringLiteral("userChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        AppButtons::secondary(chip);
        // The chosen name must stay plain to see while the PIN is typed, focus or not.
        chip->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; border: 1px solid %3; }")
                                .arg(AppColors::css(AppColors::tealTint), AppColors::css(AppColors::deepTeal),
                                     AppColors::css(AppColors::brand)));
        const std::optional<qint64> id = Json::intOpt(user, kIdKey);
        connect(chip, &QPushButton::clicked, this, [this, chip, id] {
            if (id)
                choose(*id);
            else
                chip->setChecked(false);
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chipArea);

    auto *pinLabel = new QLabel(texts.switchUserPin());
    pinLabel->setFont(AppText::font(13, 600));
    column->addWidget(pinLabel);
    m_pin = new QLineEdit;
    m_pin->setObjectName(QStringLiteral("pin"));
    m_pin->setAlignment(Qt::AlignCenter);
    m_pin->setEchoMode(QLineEdit::Password);
    m_pin->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(kBullet));
    // Large, in the interface's pixels like every size of the sign-in screens; read as points it
    // made an oversized box of the field.
    QFont pinFont = AppText::font(kPinTextPx, 600);
    pinFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    m_pin->setFont(pinFont);
    // The font's line box is made for Arabic's tall letters; digits and bullets need far less,
    // so the field keeps the height of the dialog's other controls instead of a tall empty box.
    m_pin->setFixedHeight(kPinFieldHeight);
    m_pin->setMaxLength(kPinLength);
    m_pin->setValidator(new NumberInputValidator(0, false, m_pin));
    m_pin->setInputMethodHints(Qt::ImhDigitsOnly);
    m_pin->setLayoutDirection(Qt::LeftToRight);
    pinLabel->setBuddy(m_pin);
    column->addWidget(m_pin);

    m_cancel = new QPushButton(WidgetsTexts(l10n).dialogCancel());
    m_cancel->setObjectName(QStringLiteral("cancel"));
    AppButtons::ghost(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_route && m_route->isOpen())
            m_route->dismiss();
    });
    AsyncButton::Params confirmParams;
    confirmParams.label = WidgetsTexts(l10n).dialogConfirm();
    confirmParams.expand = false;
    m_confirm = new AsyncButton(std::move(confirmParams));
    m_confirm->setObjectName(QStringLiteral("confirm"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Dialogs::alertContent(texts.switchUserTitle(), content, {m_cancel, m_confirm}));
    updateConfirm();
}

void SwitchDialog::choose(qint64 id)
{
    m_chosen = id;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(Json::intOpt(m_users.at(i), kIdKey) == id);
    updateConfirm();
}

void SwitchDialog::updateConfirm()
{
    // No action while nobody is chosen: the button is disabled.
    if (m_chosen)
        m_confirm->setOnPressed([this] { return confirm(); });
    else
        m_confirm->setOnPressed({});
}

bool SwitchDialog::busy() const
{
    return m_confirm->isBusy();
}

QCoro::Task<> SwitchDialog::confirm()
{
    // The button shows its spinner and takes no second press meanwhile; a failure comes back
    // to it as an error toast, with the choice and the PIN left as they are.
    QPointer<SwitchDialog> self(this);
    co_await m_session.switchUser(*m_chosen, m_pin->text());
    if (self && m_route && m_route->isOpen())
        m_route->dismiss();
}

QCoro::Task<void> showSwitchUserDialog(QWidget *context)
{
    QPointer<QWidget> caller(context);
    AppScope *scope = scopeOf(context);
    if (!scope || !scope->services() || !scope->sessionCubit())
        co_return;
    SessionCubit *session = scope->sessionCubit();
    AuthRepository repository(*scope->services()->api);
    QList<json::object> users;
    try {
        users = co_await repository.switchableUsers();
    } catch (...) {
        if (caller && caller->isVisible())
            showError(caller, std::current_exception());
        co_return;
    }
    if (!caller || !caller->isVisible())
        co_return;
    // The dialog lies above the screen's tree, so it is handed the session holder itself.
    // Made before the await: GCC 12 may destroy a lambda holding a copy inside it twice.
    QCoro::Task<std::optional<bool>> dialog = showAppDialog<bool>(caller, [&users, session](OverlayRoute &route) -> QWidget * {
        return new SwitchDialog(users, *session, &route);
    });
    co_await std::move(dialog);
}
