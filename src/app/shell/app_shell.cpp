#include "app/shell/app_shell.h"

#include "app/router/app_router.h"
#include "app/router/section_stack.h"
#include "app/shell/app_shortcuts.h"
#include "app/shell/side_nav.h"
#include "app/shell/sync_banner.h"
#include "app/shell/title_bar.h"
#include "core/auth/session_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/motion.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/routing/paths.h"
#include "core/widgets/hardware_scanner_listener.h"
#include "core/widgets/surface_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kScanMinLength = 4;
constexpr std::chrono::milliseconds kScanGap{60};
constexpr int kCardMargin = 12;

} // namespace

// The card's own white laid over the section that comes to the front and thinned away, so
// the section seems to fade in. A graphics effect on the sections would sit inside the card's
// shadow effect, and effects inside effects leave parts of the page before unpainted.
class SectionVeil final : public QWidget
{
public:
    explicit SectionVeil(QWidget *sections) : QWidget(sections)
    {
        setObjectName(QStringLiteral("sectionVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    // How much of the card's white covers the section, 0 for none.
    void setCover(qreal cover)
    {
        m_cover = cover;
        if (cover <= 0) {
            hide();
            return;
        }
        setGeometry(parentWidget()->rect());
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColors::withOpacity(AppColors::white, m_cover));
    }

private:
    qreal m_cover = 0;
};

AppShell::AppShell(AppRouter &router, SectionStack *sections, QWidget *parent)
    : ShellView(parent), m_router(router), m_sections(sections), m_column(new QVBoxLayout(this)),
      m_row(new QHBoxLayout), m_sideSlot(new QWidget), m_shortcuts(new AppShortcuts(sections)),
      m_veil(new SectionVeil(sections)), m_fade(new Motion(kFadeMs, this))
{
    setObjectName(QStringLiteral("appShell"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addLayout(m_row, 1);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    auto *sideColumn = new QVBoxLayout(m_sideSlot);
    sideColumn->setSpacing(0);
    placeSideNav();
    m_row->addWidget(m_sideSlot);

    auto *cardSlot = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardSlot);
    cardColumn->setContentsMargins(kCardMargin, 0, kCardMargin, kCardMargin);
    auto *card = new SurfaceCard(nullptr, true);
    card->setObjectName(QStringLiteral("contentCard"));
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_shortcuts);
    cardColumn->addWidget(card);
    m_row->addWidget(cardSlot, 1);

    m_fade->setCurve(QEasingCurve::OutCubic);
    m_fade->jumpTo(1.0);
    connect(m_fade, &Motion::changed, this, [this] { m_veil->setCover(1.0 - sectionOpacity()); });
    connect(sections, &SectionStack::currentChanged, this, [this] { fadeIn(); });

    m_scanner = new HardwareScannerListener(
        this,
        [this](const QString &code) {
            shellScanHook(code, m_location, [this](const QString &location) { m_router.push(location); });
        },
        kScanMinLength, kScanGap);
}

ShellFactory AppShell::factory()
{
    return [](AppRouter &router, SectionStack *sections) -> ShellView * { return new AppShell(router, sections); };
}

qreal AppShell::sectionOpacity() const
{
    if (!m_fade->isRunning() && m_fade->progress() >= 1.0)
        return 1.0;
    return kFadeFrom + (1.0 - kFadeFrom) * m_fade->value();
}

void AppShell::fadeIn()
{
    // The first section comes in whole; only a change of section fades.
    if (!m_built)
        return;
    m_fade->jumpTo(0.0);
    m_veil->setCover(1.0 - kFadeFrom);
    m_fade->forward();
}

void AppShell::setLocation(const QString &matchedPath)
{
    m_location = matchedPath;
    // The attendance kiosk reads badges with its own listener; the shell's would take them
    // first and swallow their Enter.
    m_scanner->setPaused(Paths::isUnder(matchedPath, Paths::kKiosk));
    rebuild();
}

void AppShell::rebuild()
{
    AppScope *scope = scopeOf(this);
    std::optional<Session> session = scope && scope->sessionCubit() ? scope->sessionCubit()->session() : std::nullopt;
    if (!session)
        session = Session();
    const int width = window() ? window()->width() : this->width();
    m_wide = width >= kWideFrom;
    m_narrow = width < TitleBar::kNarrowBelow;

    if (!m_banner) {
        m_banner = new SyncBanner(scope ? scope->syncCubit() : nullptr, this);
        m_column->insertWidget(0, m_banner);
    }
    // The old bars may be inside the click that navigated here: they go once it is over.
    if (m_titleBar) {
        m_column->removeWidget(m_titleBar);
        m_titleBar->hide();
        m_titleBar->deleteLater();
    }
    m_titleBar = new TitleBar(*session, m_location, !m_wide, width, scope ? scope->syncCubit() : nullptr, this);
    m_column->insertWidget(0, m_titleBar);

    if (m_sideNav) {
        m_sideSlot->layout()->removeWidget(m_sideNav);
        m_sideNav->hide();
        m_sideNav->deleteLater();
    }
    m_sideNav = nullptr;
    if (m_wide) {
        m_sideNav = new SideNav(*session, m_location, this);
        m_sideSlot->layout()->addWidget(m_sideNav);
    }
    m_sideSlot->setVisible(m_wide);
    m_shortcuts->rebuild(*session);
    m_built = true;
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    ShellView::resizeEvent(event);
    if (!m_built)
        return;
    const int width = window() ? window()->width() : this->width();
    if ((width >= kWideFrom) != m_wide || (width < TitleBar::kNarrowBelow) != m_narrow)
        rebuild();
}

void AppShell::showEvent(QShowEvent *event)
{
    ShellView::showEvent(event);
    if (!m_built)
        rebuild();
}

void AppShell::changeEvent(QEvent *event)
{
    ShellView::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeSideNav();
}

void AppShell::retranslate()
{
    if (m_built)
        rebuild();
}

void AppShell::placeSideNav()
{
    // Layouts mirror their items right to left but not their margins: the side navigation's
    // margin belongs on the window's edge, which is the right one in Arabic.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_sideSlot->layout()->setContentsMargins(rtl ? 0 : kCardMargin, 0, rtl ? kCardMargin : 0, kCardMargin);
}

void AppShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::rgb(0xE6EBEF));
}
