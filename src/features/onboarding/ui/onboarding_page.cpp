/*
 * Frames the store setup: a window strip on top, a side panel with one tile per step, and a stage
 * for the current step above a button bar. m_index is the position everything follows: next and
 * back change it and call showStep, which makes a new step, gives it an onNext leading back to
 * next, retires the old one and has renderChrome redraw tiles and buttons. At the last step next
 * runs finish, which ends onboarding on the session and goes to the home page. skipAll reaches
 * finish as well, after a confirmation.
 */
#include "features/onboarding/ui/onboarding_page.h"

#include "core/auth/session_cubit.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/language_switcher.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "core/widgets/state_switcher.h"
#include "core/window/window_dots.h"
#include "core/window/window_drag_bar.h"
#include "features/auth/ui/app_logo.h"
#include "features/onboarding/texts.h"
#include "features/onboarding/ui/onboarding_step.h"
#include "features/onboarding/ui/onboarding_steps.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QColor kOnboardingPanelTop = AppColors::brand;
constexpr QColor kOnboardingPanelBottom = AppColors::deepTeal;
constexpr QColor kOnboardingDone = AppColors::rgb(0x16A34A);
// The circle is 32 pixels across, which leaves 8 above and below it in a tile 48 high.
constexpr int kStepTileCircleRadius = 16;
constexpr int kStepTileHeight = 48;

// The brand-coloured column the step list stands on.
class OnboardingSidePanel final : public QWidget
{
public:
    // Tells Qt not to clear the widget before painting. That holds only while paintEvent covers
    // the whole rectangle, as its fill does; any gap would show stale pixels.
    OnboardingSidePanel() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The gradient is made at each paint from the current height, so it still spans the panel
        // after a resize.
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, kOnboardingPanelTop);
        fill.setColorAt(1, kOnboardingPanelBottom);
        p.fillRect(rect(), fill);
    }
};

// One step in the side list. `state` compares the tile's index with the current one: below
// zero done, zero current, above zero still to come.
class StepTile final : public QWidget
{
public:
    StepTile(QString title, QString icon, int state)
        : m_title(std::move(title)), m_icon(std::move(icon)), m_state(state)
    {
        setFixedHeight(kStepTileHeight);
        // Tiles show progress and take no clicks. The title is painted by hand, so it is also set
        // as the accessible name for assistive tools.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(m_title);
    }

    int state() const { return m_state; }
    const QString &title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_state == 0) {
            QPainterPath row;
            row.addRoundedRect(QRectF(rect()), 12, 12);
            // The alpha is cut to a whole number: 0.18 * 255 is 45.9 and becomes 45.
            p.fillPath(row, QColor(255, 255, 255, int(0.18 * 255)));
        }
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int d = 2 * kStepTileCircleRadius;
        const int pad = 10;
        // The circle sits at the leading edge. In a tile 300 wide it starts at x 10 from left to
        // right, and at 300 - 10 - 32 = 258 from right to left.
        const QRect circle(rtl ? width() - pad - d : pad, (height() - d) / 2, d, d);
        // These defaults are the look of the current step; the branches below change them for done
        // and coming steps. A done step also trades its own icon for a check mark.
        QColor circleFill = AppColors::white;
        QColor glyph = AppColors::brand;
        QString glyphName = m_icon;
        if (m_state < 0) {
            circleFill = kOnboardingDone;
            glyph = AppColors::white;
            glyphName = QStringLiteral("check");
        } else if (m_state > 0) {
            circleFill = QColor(255, 255, 255, int(0.24 * 255));
            glyph = AppColors::white;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(circleFill);
        p.drawEllipse(circle);
        const int glyphPx = 18;
        AppIcons::named(glyphName, glyph)
            .paint(&p, QRect(circle.center().x() - glyphPx / 2 + 1, circle.center().y() - glyphPx / 2 + 1, glyphPx, glyphPx));

        p.setPen(AppColors::white);
        p.setFont(AppText::font(15, m_state == 0 ? 700 : 600));
        const int textStart = pad + d + 12;
        // The text starts at 10 + 32 + 12 = 54, so a tile 300 wide has 236 pixels for it. From
        // right to left the same width starts at 10 and ends 12 before the circle.
        const QRect text = rtl ? QRect(pad, 0, width() - textStart - pad, height())
                               : QRect(textStart, 0, width() - textStart - pad, height());
        // Measured after setFont, so the cut matches the weight in use: the current step's bold
        // title is wider than the others.
        const QString shown = p.fontMetrics().elidedText(m_title, Qt::ElideRight, text.width());
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
    }

private:
    QString m_title;
    QString m_icon;
    int m_state;
};

QLabel *onboardingPanelLabel(const QFont &font, const QColor &color)
{
    auto *label = new QLabel;
    label->setFont(font);
    label->setWordWrap(true);
    // The transparent background lets the panel's gradient show behind the text.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::css(color)));
    return label;
}

} // namespace

OnboardingPage::OnboardingPage(AppScope &scope, QWidget *parent)
    : QWidget(parent), Retranslatable(this), m_scope(scope)
{
    setObjectName(QStringLiteral("onboardingPage"));
    // A QWidget subclass needs this attribute before it paints a style sheet background. The
    // selector by object name keeps the rule from spreading to the children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#onboardingPage { background: %1; }").arg(AppColors::css(AppColors::page)));

    // The window strip: the page lies outside the shell, so it carries the window controls.
    auto *strip = new WindowDragBar;
    m_strip = strip;
    strip->setObjectName(QStringLiteral("onboardingStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setFixedHeight(kStripHeight);
    strip->setStyleSheet(QStringLiteral("#onboardingStrip { background: %1; }").arg(AppColors::css(AppColors::white)));
    m_dots = new WindowDots;
    m_switcher = new LanguageSwitcher(false);
    ScriptName::set(m_switcher, QStringLiteral("languageSwitcher"));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(14, 0, 14, 0);
    stripRow->addWidget(m_dots, 0, Qt::AlignVCenter);
    stripRow->addStretch(1);
    stripRow->addWidget(m_switcher, 0, Qt::AlignVCenter);

    // The side panel.
    m_panel = new OnboardingSidePanel;
    m_panel->setFixedWidth(kPanelWidth);
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(24, 28, 24, 20);
    panel->setSpacing(0);
    auto *logo = new AppLogo(56);
    if (logo->isLoaded()) {
        panel->addWidget(logo, 0, Qt::AlignLeading);
        panel->addSpacing(16);
    } else {
        // The logo has not entered a layout and so has no parent that would delete it. Leaving out
        // the spacing as well lets the title move up to the top.
        delete logo;
    }
    m_title = onboardingPanelLabel(AppText::font(26, 700), AppColors::white);
    panel->addWidget(m_title);
    panel->addSpacing(6);
    m_lead = onboardingPanelLabel(AppText::font(14), QColor(255, 255, 255, int(0.7 * 255)));
    panel->addWidget(m_lead);
    panel->addSpacing(24);
    m_tiles = new QVBoxLayout;
    m_tiles->setSpacing(4);
    panel->addLayout(m_tiles);
    panel->addStretch(1);
    m_skipAll = new QPushButton;
    AppButtons::ghost(m_skipAll);
    m_skipAll->setStyleSheet(QStringLiteral("QPushButton { color: white; } QPushButton:hover { background: rgba(255,255,255,30); }"));
    m_skipAll->setCursor(Qt::PointingHandCursor);
    ScriptName::set(m_skipAll, QStringLiteral("skipWholeSetup"));
    connect(m_skipAll, &QPushButton::clicked, this, [this] { skipAll(); });
    panel->addWidget(m_skipAll, 0, Qt::AlignLeading);

    // The main area: the step over the bottom bar.
    m_stage = new StateSwitcher;
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("onboardingBottomBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#onboardingBottomBar { background: %1; border-top: 1px solid %2; }")
                           .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::border)));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 12, 24, 12);
    m_back = new QPushButton;
    AppButtons::secondary(m_back);
    ScriptName::set(m_back, QStringLiteral("onboardingBack"));
    connect(m_back, &QPushButton::clicked, this, &OnboardingPage::back);
    m_skip = new QPushButton;
    AppButtons::ghost(m_skip);
    ScriptName::set(m_skip, QStringLiteral("onboardingSkip"));
    // Skipping calls next directly, past the step's own button, so whatever the step would send on
    // that press is not sent.
    connect(m_skip, &QPushButton::clicked, this, [this] { next(); });
    barRow->addWidget(m_back);
    barRow->addStretch(1);
    barRow->addWidget(m_skip);
    // Keeps the bar's height when both buttons are hidden (the store type step).
    bar->setMinimumHeight(64);

    auto *main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(m_stage, 1);
    main->addWidget(bar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_panel);
    body->addLayout(main, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(strip);
    root->addLayout(body, 1);

    // Needs all the labels, buttons and the tile layout made above. It fills in texts and tiles
    // before there is any step.
    renderChrome();
    // The steps find the services through the tree, so the first is made once the page is in it.
    followScope(this, [this](AppScope *found) {
        // The test for m_step makes this a one-time start; a repeated call would otherwise replace
        // the current step and lose what was entered in it.
        if (found && !m_step)
            showStep();
    });
}

bool OnboardingPage::asksType() const
{
    // Worked out on the first call and then kept, so later changes to the session's settings do
    // not alter the answer. Without a session askType is given an empty object.
    if (!m_askType) {
        const SessionCubit *sessions = m_scope.sessionCubit();
        const std::optional<Session> session = sessions ? sessions->session() : std::nullopt;
        m_askType = OnboardingFlow::askType(session ? session->settings() : json::object());
    }
    return *m_askType;
}

int OnboardingPage::lastIndex() const
{
    // Six steps give 5. An empty list gives -1, and next would then go straight to finish.
    return int(steps().size()) - 1;
}

void OnboardingPage::renderChrome()
{
    const OnboardingTexts texts(l10nOf(this));
    m_title->setText(texts.setUpYourStore());
    m_lead->setText(texts.quickSteps());
    m_skipAll->setText(texts.skipWholeSetup());
    m_back->setText(texts.back());
    // The arrow points the way back, which is to the right in a right-to-left layout.
    m_back->setIcon(AppIcons::icon(layoutDirection() == Qt::RightToLeft ? AppIcons::arrowForward : AppIcons::arrowBack,
                                   AppColors::slate));

    // takeAt hands over the layout item but leaves its widget alive, so both are deleted. The
    // tiles are made anew because title and state are fixed when a tile is constructed.
    while (QLayoutItem *item = m_tiles->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<OnboardingFlow::Step> list = steps();
    for (int i = 0; i < list.size(); ++i) {
        // With m_index at 2 the tiles get -2, -1, 0, 1 and so on: two done, one current, the rest
        // to come.
        auto *tile = new StepTile(onboardingStepTitle(list[i], this), onboardingStepIcon(list[i]), i - m_index);
        ScriptName::set(tile, QStringLiteral("onboardingTile%1").arg(i));
        m_tiles->addWidget(tile);
    }

    const bool onType = list.value(m_index) == OnboardingFlow::Step::type;
    m_back->setVisible(m_index > 0);
    m_skip->setVisible(!onType);
    // On the last step the same button finishes the setup, so its text changes with it.
    m_skip->setText(m_index >= lastIndex() ? texts.letsStart() : texts.skip());
}

void OnboardingPage::showStep()
{
    const QList<OnboardingFlow::Step> list = steps();
    // Remembered before m_step is overwritten, so that the old step can be retired after the
    // switch.
    OnboardingStep *previous = m_step;
    OnboardingStep *step = onboardingStepControl(list.value(m_index), this);
    // The handler holds the page through a QPointer and does nothing once the page is gone.
    step->onNext = [self = QPointer<OnboardingPage>(this)]() -> QCoro::Task<> {
        if (self)
            co_await self->next();
    };
    m_step = step;
    m_stage->setChild(QString::number(m_index), step);
    if (previous) {
        // Its picture carries the fade; the live step goes so that it starts afresh next time.
        Layers::markClosed(previous);
        // Deletion waits for the event loop because this may be running inside a call from the old
        // step's own button, through onNext and next.
        previous->deleteLater();
    }
    renderChrome();
}

QCoro::Task<> OnboardingPage::next()
{
    // Waiting for finish keeps the caller's task open until onboarding has really ended, so a
    // step's button sees its outcome.
    if (m_index >= lastIndex()) {
        co_await finish();
        co_return;
    }
    // The index moves first, since showStep and renderChrome both read it.
    ++m_index;
    showStep();
}

void OnboardingPage::back()
{
    // Keeps the index from going below zero, independently of the button being hidden on the first
    // step. Going back builds that step anew from its index.
    if (m_index <= 0)
        return;
    --m_index;
    showStep();
}

QCoro::Task<> OnboardingPage::finish()
{
    // The skip button, a step's own button and skipAll can all lead here, so a call made while
    // another is waiting returns at once.
    if (m_finishing)
        co_return;
    m_finishing = true;
    QPointer<OnboardingPage> self(this);
    if (SessionCubit *sessions = m_scope.sessionCubit()) {
        QCoro::Task<void> finishing = sessions->finishOnboarding();
        co_await std::move(finishing);
    }
    // The page may have been closed during the wait; then there is neither a toast nor a move to
    // the home page.
    if (Layers::isClosed(self))
        co_return;
    m_finishing = false;
    toast(this, OnboardingTexts(l10nOf(this)).storeReady());
    Nav::go(this, Paths::of(Paths::kHome));
}

QCoro::Task<> OnboardingPage::skipAll()
{
    QPointer<OnboardingPage> self(this);
    QCoro::Task<bool> asking = confirmDialog(this, OnboardingTexts(l10nOf(this)).skipWholeSetupConfirm());
    const bool confirmed = co_await std::move(asking);
    // Declining changes nothing. The pointer is checked as well, because the page may be destroyed
    // while the dialog is open.
    if (!confirmed || !self)
        co_return;
    co_await self->finish();
}

void OnboardingPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The back arrow is picked by direction when the chrome is drawn, so it has to be picked again
    // here.
    if (event->type() == QEvent::LayoutDirectionChange)
        renderChrome();
}

void OnboardingPage::retranslate()
{
    // The tiles are rebuilt along with the labels, as each one keeps the title it was constructed
    // with.
    renderChrome();
}
