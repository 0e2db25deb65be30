/*
 * Shows the store's details as a form, filled from the session's tenant and settings, and posts
 * them together with the picked logo. The typed values live in the widgets until collect() copies
 * them into m_details, which is what survives a redraw. Picking a logo or changing the language
 * rebuilds the whole form through render(). Saving posts the details, refreshes the session and
 * then hands over to onNext, in that order.
 */
#include "features/onboarding/ui/store_step.h"

#include "core/auth/session_cubit.h"
#include "core/l10n/arabic_check.h"
#include "core/network/api_client.h"
#include "core/platform/file_selector.h"
#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/field_row.h"
#include "core/widgets/layers.h"
#include "core/widgets/script_name.h"
#include "features/onboarding/texts.h"
#include "features/onboarding/ui/step_frame.h"
#include "features/settings/data/store_profile_form.h"
#include "features/settings/ui/store/store_profile_page.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A picture bigger than this is not a logo; it is refused before it is read.

// The logo box: the picked picture fitted in, or an invitation to add one.
class StoreLogoBox final : public QAbstractButton
{
public:
    StoreLogoBox(QPixmap picture, QString word)
        : m_picture(std::move(picture))
    {
        setText(std::move(word));
        setFixedSize(StoreStep::kLogoBox, StoreStep::kLogoBox);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath box;
        // Moved in by half a pixel so the one-pixel outline, which is centred on the path, covers
        // whole pixels and is not cut at the widget's edge.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(box, AppColors::tealTrack);
        p.setPen(QPen(hasFocus() ? AppColors::brand : AppColors::border, 1));
        p.drawPath(box);
        if (!m_picture.isNull()) {
            p.setClipPath(box);
            // The picture keeps its proportions within 108 by 108, six pixels clear of each side
            // of the 120 box. A 400 by 200 picture becomes 108 by 54 and is drawn at (6, 33).
            // Smaller pictures are enlarged to the same limit.
            const QSize fitted = m_picture.size().scaled(size() - QSize(12, 12), Qt::KeepAspectRatio);
            const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
            p.drawPixmap(target, m_picture);
            return;
        }
        const int glyph = 32;
        p.drawPixmap((width() - glyph) / 2, 30, AppIcons::pixmap(AppIcons::addAPhoto, glyph, AppColors::brand, devicePixelRatioF()));
        p.setPen(AppColors::deepTeal);
        p.setFont(AppText::font(13, 600));
        // The word starts at 68: 30 above the glyph, 32 for the glyph and 6 between them.
        p.drawText(QRect(0, 30 + glyph + 6, width(), 24), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    QPixmap m_picture;
};

} // namespace

StoreStep::StoreStep(QWidget *parent)
    : OnboardingStep(parent)
{
    setObjectName(QStringLiteral("storeStep"));
    const AppScope *scope = scopeOf(parent ? parent : this);
    if (const std::optional<Session> session =
            scope && scope->sessionCubit() ? scope->sessionCubit()->session() : std::nullopt) {
        // Copies taken once, when the step is made. save() builds its request from them, so
        // m_tenant and m_settings stay as they were at opening even if the session changes.
        m_tenant = session->tenant();
        m_settings = session->settings();
    }
    // The default wording follows the language the step opens in, and stays when it changes.
    m_details = OnboardingForms::storeDetails(m_tenant, m_settings, ArabicCheck::isArabic(l10nOf(parent ? parent : this)));
    // m_details must be filled before this call, because render() reads the first values of the
    // fields from it.
    render();
}

void StoreStep::collect()
{
    // The first render() gets here before any field exists. Without this return the lookups below
    // would give null pointers, and the defaults just put in m_details would have no widgets to
    // come from.
    if (m_fields.isEmpty())
        return;
    m_details.name = m_fields.value(QStringLiteral("name"))->text();
    m_details.phone = m_fields.value(QStringLiteral("phone"))->text();
    m_details.taxNumber = m_fields.value(QStringLiteral("tax_number"))->text();
    m_details.address = m_fields.value(QStringLiteral("address"))->text();
    m_details.footer = m_fields.value(QStringLiteral("receipt_footer"))->text();
    m_details.policy = m_fields.value(QStringLiteral("return_policy"))->text();
    m_details.askSupplierRef = m_supplier->isChecked();
}

void StoreStep::render()
{
    // Has to come before the fields are cleared and rebuilt, or whatever was typed since the last
    // redraw would be lost.
    collect();
    const OnboardingTexts texts(l10nOf(this));
    // Drops the pointers to the previous form's fields; makeField fills the hash again under the
    // same keys, which collect() relies on.
    m_fields.clear();
    const auto makeField = [this](const QString &key, const QString &label, const QString &text, int lines = 1) {
        AppField::Params params;
        params.label = label;
        params.text = text;
        params.maxLines = lines;
        auto *field = new AppField(std::move(params));
        ScriptName::set(field, QStringLiteral("store_%1").arg(key));
        m_fields.insert(key, field);
        return field;
    };

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Stays null when no logo was picked or its bytes cannot be decoded, and the box then paints
    // its invitation instead.
    QPixmap picture;
    if (m_logo)
        picture.loadFromData(*m_logo);
    m_logoBox = new StoreLogoBox(picture, texts.logo());
    ScriptName::set(m_logoBox, QStringLiteral("storeLogo"));
    connect(m_logoBox, &QAbstractButton::clicked, this, [this] { pickLogo(); });
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(m_logoBox, 0, Qt::AlignTop);
    auto *identity = new QVBoxLayout;
    identity->setSpacing(12);
    identity->addWidget(makeField(QStringLiteral("name"), texts.storeName(), m_details.name));
    identity->addWidget(new FieldRow(QList<QWidget *>{makeField(QStringLiteral("phone"), texts.mobile(), m_details.phone),
                                      makeField(QStringLiteral("tax_number"), texts.taxNumber(), m_details.taxNumber)}));
    top->addLayout(identity, 1);
    column->addLayout(top);
    column->addWidget(makeField(QStringLiteral("address"), texts.address(), m_details.address));
    column->addWidget(makeField(QStringLiteral("receipt_footer"), texts.receiptFooter(), m_details.footer));
    column->addWidget(makeField(QStringLiteral("return_policy"), texts.returnPolicy(), m_details.policy, 2));
    m_supplier = new SwitchRow(texts.askSupplierRef(), texts.askSupplierRefHelp());
    m_supplier->setChecked(m_details.askSupplierRef);
    ScriptName::set(m_supplier, QStringLiteral("store_ask_supplier_ref"));
    column->addWidget(m_supplier);

    AsyncButton::Params action;
    action.label = texts.next();
    action.icon = AppIcons::arrowForward;
    action.onPressed = [this] { return save(); };
    m_next = new AsyncButton(std::move(action));
    ScriptName::set(m_next, QStringLiteral("storeNext"));

    auto *frame = new StepFrame({texts.stepStoreDetails(), texts.storeSubtitle(), body, m_next});
    showFrame(frame);
}

QCoro::Task<> StoreStep::pickLogo()
{
    // The step can be destroyed while the picker is open, so it is watched through a guarded
    // pointer and no member is touched until that has been checked.
    QPointer<StoreStep> self(this);
    AppScope *scope = scopeOf(this);
    if (!scope || !scope->services() || !scope->services()->files)
        co_return;
    QCoro::Task<std::optional<QByteArray>> picking = pickStoreLogo(this, scope->services()->files);
    std::optional<QByteArray> png = co_await std::move(picking);
    // No result leaves an earlier logo in place.
    if (!self || !png)
        co_return;
    m_logo = std::move(png);
    // The logo box takes its picture only in its constructor, so showing the new one means a full
    // redraw; text typed so far is carried over by collect().
    render();
}

QCoro::Task<> StoreStep::save()
{
    // Brings m_details up to date first, since edits are not copied there as they are typed.
    collect();
    AppScope *scope = scopeOf(this);
    if (!scope || !scope->services() || !scope->sessionCubit())
        co_return;
    // Stays empty when no logo was picked in this step; the other details are posted all the same.
    ApiClient::FilePart logo;
    if (m_logo)
        logo = {QString::fromLatin1(StoreProfileForm::kLogoField), *m_logo,
                QString::fromLatin1(StoreProfileForm::kLogoFileName)};
    QPointer<StoreStep> self(this);
    SessionCubit *sessions = scope->sessionCubit();
    QCoro::Task<json::object> post = scope->services()->api->multipart(
        QStringLiteral("/settings"), OnboardingForms::storeDetailsBody(m_details, m_tenant, m_settings), std::move(logo));
    // If the post throws, the exception leaves save() here, so the session is not refreshed and
    // the wizard does not move on.
    co_await std::move(post);
    // The step may have been closed during the request; the details are already sent by then, and
    // only the refresh and the move to the next step are skipped.
    if (Layers::isClosed(self))
        co_return;
    QCoro::Task<void> refreshing = sessions->refresh();
    co_await std::move(refreshing);
    // `self` is tested before onNext because onNext is a member of the step, which may have gone
    // during the refresh.
    if (self && onNext)
        co_await onNext();
}

void StoreStep::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Labels are set when the widgets are built, so a new language needs a redraw. Without a frame
    // there is nothing to redraw yet.
    if (event->type() == QEvent::LocaleChange && hasFrame())
        render();
}
