/*
 * Builds the whole content of the title bar once, in the constructor, as one horizontal row. The
 * window dots, logo, product name and sync dot come first, then the section pills and system
 * buttons of a compact window, and last the shortcuts button and the user menu. The navigation
 * items are walked twice, primary ones into pills and the others into buttons, and both passes
 * leave out what the session does not allow. The row is not rearranged afterwards, so another
 * location, session or width needs a new bar.
 */
#include "app/shell/title_bar.h"

#include "app/router/nav_items.h"
#include "app/shell/app_shortcuts.h"
#include "app/shell/nav_pill.h"
#include "app/shell/sync_dot.h"
#include "app/shell/texts.h"
#include "app/shell/user_menu.h"
#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/navigation.h"
#include "core/widgets/scroll_bars.h"
#include "core/window/window_dots.h"
#include "features/auth/ui/app_logo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace {

constexpr char16_t kKeyboardGlyph = 0xE312;
constexpr const char *kProductName = "Tavlino";

// The product name painted with the brand's gradient.
class ProductName final : public QWidget
{
public:
    ProductName()
    {
        setObjectName(QStringLiteral("productName"));
        m_font = AppText::font(17, 700);
        m_font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        // Measured after the letter spacing is set, so the width includes it: seven letters add
        // 8.4 pixels. The 2 extra pixels leave the centred text one on each side.
        const QFontMetrics metrics(m_font);
        setFixedSize(metrics.horizontalAdvance(QString::fromLatin1(kProductName)) + 2, metrics.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, AppColors::rgb(0x3BAEA7));
        gradient.setColorAt(1, AppColors::brand);
        // Text is drawn with the pen, not the painter's brush, so the gradient has to be the pen's
        // brush.
        painter.setPen(QPen(QBrush(gradient), 1));
        painter.setFont(m_font);
        painter.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(kProductName));
    }

private:
    QFont m_font;
};

// The application's logo, drawn from the icon resource; an empty space when it is missing.
QWidget *logo()
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("logo"));
    label->setFixedWidth(32);
    const QPixmap image = AppLogo::picture();
    // A null picture cannot be scaled; the label's fixed width keeps the rest of the row in place
    // without it.
    if (!image.isNull())
        label->setPixmap(image.scaledToWidth(32, Qt::SmoothTransformation));
    return label;
}

QWidget *hairline()
{
    auto *line = new QWidget;
    line->setFixedSize(1, 28);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::css(AppColors::hairline)));
    return line;
}

} // namespace

// The width is compared once, here: 1449 makes a narrow bar, 1450 does not.
TitleBar::TitleBar(const Session &session, const QString &location, bool compact, int windowWidth, SyncCubit *sync,
                   QWidget *parent)
    : WindowDragBar(parent), m_compact(compact), m_narrow(windowWidth < kNarrowBelow)
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kHeight);
    // The selector keeps the colour to the bar itself; a bare rule would pass down to every child.
    setStyleSheet(QStringLiteral("TitleBar { background: %1; }").arg(AppColors::css(AppColors::rgb(0xE6EBEF))));
    const AppLocalizations &l10n = l10nOf(parent ? parent : this);
    // The current section is recognised by address below, so this must point into the list
    // navItems() returns. With null no pill or button is marked.
    const NavItem *current = navItemFor(location);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(0);
    // Widgets are made without a parent throughout: adding them to the row gives them to the bar,
    // which then deletes them.
    row->addWidget(new WindowDots);
    row->addSpacing(12);
    row->addWidget(hairline());
    row->addSpacing(12);
    row->addWidget(logo());
    row->addSpacing(10);
    // A narrow bar leaves m_productName null, so users of productName() have to check it.
    if (!m_narrow) {
        m_productName = new ProductName;
        row->addWidget(m_productName);
    }
    row->addSpacing(12);
    row->addWidget(new SyncDot(sync), 0, Qt::AlignVCenter);
    // Outside a compact window this stretch takes all the free width and pushes the last controls
    // to the end edge.
    row->addStretch(1);

    if (m_compact) {
        auto *strip = new QWidget;
        auto *pillRow = new QHBoxLayout(strip);
        pillRow->setContentsMargins(0, 0, 0, 0);
        pillRow->setSpacing(0);
        int number = 0;
        for (const NavItem &item : navItems()) {
            if (!item.primary || !item.allowed(session))
                continue;
            // Counted after the filter, so the hints have no gaps: if the second of three primary
            // sections is not allowed, the third one gets number 2. The shortcuts themselves have
            // to count the same way.
            ++number;
            const QString path = item.path;
            auto *pill = new NavPill(item.icon, item.label(l10n), &item == current, m_narrow, false,
                                     NavSections::shortcutHint(number), {});
            // The pill is also the connection's context, so the handler goes when the pill does.
            connect(pill, &QAbstractButton::clicked, pill, [pill, path] { Nav::go(pill, path); });
            pillRow->addWidget(pill);
            m_pills.append(pill);
        }
        // The pills start where their share of the bar starts.
        pillRow->addStretch(1);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("titlePills"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // The bar is exactly as high as a pill: a scroll bar under the pills would cut them.
        ScrollBars::hiddenSideways(scroll);
        scroll->setWidget(strip);
        scroll->viewport()->setAutoFillBackground(false);
        // setWidget() switches the strip's background fill on, so this has to come after it, or
        // the strip would cover the bar's colour.
        strip->setAutoFillBackground(false);
        scroll->setFixedHeight(kHeight);
        // The strip asks for the room of all its pills, so the bar gives up its blank stretch
        // before it cuts one; it scrolls only when the window is narrower still.
        scroll->setMinimumWidth(strip->sizeHint().width());
        m_pillStrip = scroll;
        // A strip that does not fit opens at its start; the current section is brought into view
        // once the strip has its width.
        for (NavPill *pill : std::as_const(m_pills)) {
            if (pill->selected()) {
                ScrollBars::keepInView(scroll, pill);
                break;
            }
        }
        // Shares the free width with the blank stretch 12 to 1: of 1300 pixels, 1200 go to the
        // strip and 100 stay blank, as long as the strip's minimum is met.
        row->addWidget(scroll, 12);
    }
    row->addSpacing(8);
    if (m_compact) {
        // The second pass takes the allowed items that are not primary. They get no number and so
        // no shortcut hint.
        for (const NavItem &item : navItems()) {
            if (item.primary || !item.allowed(session))
                continue;
            auto *button = new QToolButton;
            button->setObjectName(QStringLiteral("systemButton"));
            AppButtons::icon(button);
            button->setIcon(AppIcons::icon(item.icon, &item == current ? AppColors::brand : AppColors::slate));
            button->setIconSize(QSize(21, 21));
            button->setToolTip(item.label(l10n));
            const QString path = item.path;
            connect(button, &QToolButton::clicked, button, [button, path] { Nav::go(button, path); });
            row->addWidget(button);
            m_systemButtons.append(button);
        }
    }
    auto *keys = new QToolButton;
    keys->setObjectName(QStringLiteral("shortcutsButton"));
    AppButtons::icon(keys);
    keys->setIcon(AppIcons::icon(kKeyboardGlyph, AppColors::slate));
    keys->setIconSize(QSize(20, 20));
    keys->setToolTip(ShellTexts(l10n).shellKeyboardShortcuts() + QStringLiteral("  (F1)"));
    connect(keys, &QToolButton::clicked, keys, [keys] { Uncaught::detach(showShortcuts(keys)); });
    row->addWidget(keys);
    m_userMenu = new UserMenu(session);
    row->addWidget(m_userMenu);
}
