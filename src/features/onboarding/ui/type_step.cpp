/*
 * Offers the kinds of store as cards, describes the chosen one and, after a confirmation, saves
 * it. The choice is held only in m_key: a click on a card sets it and render() rebuilds the cards,
 * description and feature chips from it. confirm() asks first, then saves the store settings, then
 * stores the matching label template for the printer, and finally awaits onNext. Each stage waits
 * for the one before it.
 */
#include "features/onboarding/ui/type_step.h"

#include "core/auth/session_cubit.h"
#include "core/l10n/arabic_check.h"
#include "core/printing/label_settings.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/store/store_profile.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layers.h"
#include "core/widgets/script_name.h"
#include "core/widgets/status_chip.h"
#include "features/onboarding/data/onboarding_forms.h"
#include "features/onboarding/texts.h"
#include "features/onboarding/ui/step_frame.h"
#include "features/settings/data/settings_saver.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kTypeCardHeight = 64;

// One kind of store; the chosen one is framed in its own colour.
class StoreTypeCard final : public QAbstractButton
{
public:
    StoreTypeCard(const StoreProfile &profile, bool arabic, bool chosen)
        : m_profile(profile), m_arabic(arabic), m_chosen(chosen)
    {
        setFixedSize(TypeStep::kCardWidth, kTypeCardHeight);
        setCursor(Qt::PointingHandCursor);
        setText(arabic ? profile.nameAr : profile.nameEn);
        // The click does not toggle the card. Whether it is chosen is fixed at construction, and a
        // new choice shows up through new cards from render().
        setCheckable(false);
    }

    bool isChosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tone = QColor::fromRgb(m_profile.color);
        const qreal border = m_chosen ? 2 : 1;
        QPainterPath card;
        // Moved in by half the border width, 1 pixel for the chosen card and 0.5 for the others,
        // so the outline stays whole inside the widget.
        card.addRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 14, 14);
        p.fillPath(card, underMouse() ? AppColors::line : AppColors::white);
        p.setPen(QPen(m_chosen ? tone : AppColors::border, border));
        p.drawPath(card);
        if (hasFocus()) {
            p.setPen(QPen(AppColors::brand, 1, Qt::DashLine));
            p.drawPath(card);
        }

        // Positions given to the painter are not mirrored by Qt, so the circle and the text are
        // placed by hand for each direction.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int d = 40;
        const QRect circle(rtl ? width() - 12 - d : 12, (height() - d) / 2, d, d);
        QColor soft = tone;
        soft.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(soft);
        p.drawEllipse(circle);
        // Nine pixels off each side of the 40-pixel circle leave a 22-pixel icon.
        AppIcons::named(m_profile.icon, tone).paint(&p, circle.adjusted(9, 9, -9, -9));

        p.setPen(AppColors::text);
        p.setFont(AppText::font(14, 700));
        const int start = 12 + d + 10;
        // The text begins at 62, which is 12 of margin, the 40 of the circle and a gap of 10, and
        // stops 10 short of the far edge. Right to left it runs from 10 to width - 62, which keeps
        // the same gap before a circle starting at width - 52.
        const QRect textRect = rtl ? QRect(10, 0, width() - start - 10, height()) : QRect(start, 0, width() - start - 10, height());
        // A name too long for the card ends in an ellipsis rather than running past the edge.
        p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    }

    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        // The fill depends on underMouse(), so entering and leaving each have to ask for a
        // repaint.
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    // A reference, not a copy: the profiles returned by StoreProfile::all() must outlive the
    // cards.
    const StoreProfile &m_profile;
    bool m_arabic;
    bool m_chosen;
};

} // namespace

TypeStep::TypeStep(QWidget *parent)
    : OnboardingStep(parent)
{
    setObjectName(QStringLiteral("typeStep"));
    const AppScope *scope = scopeOf(parent ? parent : this);
    const std::optional<Session> session = scope && scope->sessionCubit() ? scope->sessionCubit()->session() : std::nullopt;
    // Without a session the starting key is worked out from an empty tenant object.
    m_key = OnboardingForms::initialTypeKey(session ? session->tenant() : json::object());
    render();
}

void TypeStep::choose(const QString &key)
{
    // A click on the card already chosen changes nothing, so the step is not rebuilt for it.
    if (key == m_key)
        return;
    m_key = key;
    render();
}

// Reads the labels back from the chips in the latest row, so the result follows what render()
// built rather than a separate list.
QStringList TypeStep::chips() const
{
    QStringList labels;
    if (m_chipRow)
        for (const StatusChip *chip : m_chipRow->findChildren<StatusChip *>())
            labels << chip->label();
    return labels;
}

void TypeStep::render()
{
    const OnboardingTexts texts(l10nOf(this));
    const bool arabic = ArabicCheck::isArabic(l10nOf(this));
    const StoreProfile &chosen = StoreProfile::of(m_key);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *warning = new QWidget;
    warning->setObjectName(QStringLiteral("typeWarning"));
    warning->setAttribute(Qt::WA_StyledBackground);
    QColor amberSoft = AppColors::Tone::amber;
    amberSoft.setAlphaF(0.12);
    // The selector names this one widget, which keeps the tinted background and the rounded
    // corners off the icon and text inside it.
    warning->setStyleSheet(QStringLiteral("#typeWarning { background: %1; border-radius: 12px; }").arg(AppColors::css(amberSoft)));
    auto *warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(14, 12, 14, 12);
    warningRow->setSpacing(10);
    auto *lock = new QLabel;
    lock->setPixmap(AppIcons::pixmap(AppIcons::lock, 20, AppColors::Tone::amber, devicePixelRatioF()));
    warningRow->addWidget(lock, 0, Qt::AlignTop);
    auto *warningText = new QLabel(texts.typeFinalWarning());
    warningText->setWordWrap(true);
    warningText->setFont(AppText::font(14, 700));
    warningText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::css(AppColors::text)));
    warningRow->addWidget(warningText, 1);
    column->addWidget(warning);

    auto *cards = new QWidget;
    auto *flow = new FlowLayout(cards, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    // The old pointers belong to the previous frame's cards; the loop below registers the new ones
    // under their profile keys.
    m_cards.clear();
    for (const StoreProfile &profile : StoreProfile::all()) {
        auto *card = new StoreTypeCard(profile, arabic, profile.key == m_key);
        ScriptName::set(card, QStringLiteral("type_%1").arg(profile.key));
        // The key is captured by value, so the handler does not depend on the loop's reference.
        connect(card, &QAbstractButton::clicked, this, [this, key = profile.key] { choose(key); });
        flow->addWidget(card);
        m_cards.insert(profile.key, card);
    }
    column->addWidget(cards);

    auto *description = new QLabel(arabic ? chosen.descriptionAr : chosen.descriptionEn);
    description->setWordWrap(true);
    description->setFont(AppText::font(14));
    description->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    column->addWidget(description);

    m_chipRow = new QWidget;
    auto *chipFlow = new FlowLayout(m_chipRow, 8, 8);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    // Captures by reference, which is fine because it is called only within this method.
    const auto addChip = [&](const QString &label) { chipFlow->addWidget(new StatusChip(label, AppColors::brand)); };
    if (chosen.colorsAndSizes)
        addChip(texts.chipColorsSizes());
    if (chosen.serials)
        addChip(texts.chipSerials());
    if (chosen.expiry)
        addChip(texts.chipExpiry());
    if (chosen.weighed)
        addChip(texts.chipWeighed());
    if (chosen.services)
        addChip(texts.chipServices());
    // Added for each type whatever its flags, so the row is not empty even for a plain one. A
    // profile with only `serials` set shows two chips: serials, then what its items are called.
    addChip(texts.chipItemsCalled(arabic ? chosen.itemAr : chosen.itemEn));
    column->addWidget(m_chipRow);

    AsyncButton::Params action;
    action.label = texts.confirmAndContinue();
    action.icon = AppIcons::arrowForward;
    action.onPressed = [this] { return confirm(); };
    m_confirm = new AsyncButton(std::move(action));
    ScriptName::set(m_confirm, QStringLiteral("confirmType"));

    auto *frame = new StepFrame({texts.stepStoreType(), texts.typeSubtitle(), body, m_confirm});
    showFrame(frame);
}

QCoro::Task<> TypeStep::confirm()
{
    QPointer<TypeStep> self(this);
    // The profile is fixed before the question is asked. The name in the dialog, the saved
    // settings and the label template therefore all belong to the same type, even if m_key changes
    // while the dialog is open.
    const StoreProfile &profile = StoreProfile::of(m_key);
    const QString key = profile.key;
    const bool arabic = ArabicCheck::isArabic(l10nOf(this));
    const QString message = OnboardingTexts(l10nOf(this)).typeFinalConfirm(arabic ? profile.nameAr : profile.nameEn);
    ConfirmOptions options;
    options.danger = true;
    QCoro::Task<bool> asking = confirmDialog(this, message, std::move(options));
    const bool confirmed = co_await std::move(asking);
    // Declining, or a step closed while the dialog was open, ends here with nothing saved.
    if (!confirmed || Layers::isClosed(self))
        co_return;

    // Looked up only after the dialog, so no scope pointer is held while waiting for the answer.
    AppScope *scope = scopeOf(this);
    if (!scope || !scope->services() || !scope->sessionCubit())
        co_return;
    AppServices *services = scope->services();
    QCoro::Task<void> saving =
        saveStoreSettings(this, *services->api, *scope->sessionCubit(), OnboardingForms::typeSettings(profile), key);
    // The printer is touched only after this has finished. If saving throws, the label settings
    // stay as they were.
    co_await std::move(saving);
    if (!self)
        co_return;

    PrinterService &printer = *services->printer;
    QCoro::Task<LabelSettings> loading = printer.labelSettings();
    // The current label settings are loaded first and serve as the base for the copy, in which
    // only the template is replaced by the profile's.
    const LabelSettings labels = co_await std::move(loading);
    QCoro::Task<void> storing = printer.saveLabelSettings(labels.copyWith({.template_ = profile.labelTemplate}));
    co_await std::move(storing);
    // The step may have gone while the label settings were being stored, and onNext is its member,
    // so `self` is checked first.
    if (self && onNext)
        co_await onNext();
}

void TypeStep::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Card names, the description and the chips take their language when they are built, so they
    // are built again. m_key is untouched, which keeps the choice.
    if (event->type() == QEvent::LocaleChange && hasFrame())
        render();
}
