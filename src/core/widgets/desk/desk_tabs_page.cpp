/*
 * Builds a page from a top bar, a tab strip and a stack of bodies. The constructor fills the tab
 * bar and the stack in one loop, so an index means the same tab in both, then hands the strip to
 * the top bar as its bottom widget. After that the tab bar's change signal drives the stack, and
 * no index is stored apart from those two widgets.
 */
#include "core/widgets/desk/desk_tabs_page.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/script_name.h"

#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// A tab's icon: slate, teal while its tab is chosen.
QIcon tabIcon(char16_t glyph, qreal dpr)
{
    QIcon icon;
    // The style draws the selected tab's icon in the On state and the others in Off, so the colour
    // follows the selection without a handler here.
    icon.addPixmap(AppIcons::pixmap(glyph, 18, AppColors::slate, dpr), QIcon::Normal, QIcon::Off);
    icon.addPixmap(AppIcons::pixmap(glyph, 18, AppColors::brand, dpr), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace

DeskTabsPage::DeskTabsPage(Params params, QWidget *parent) : QWidget(parent)
{
    m_tabBar = new QTabBar;
    ScriptName::set(m_tabBar, QStringLiteral("deskTabs"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setElideMode(Qt::ElideNone);
    m_tabBar->setIconSize(QSize(18, 18));
    m_tabBar->setFont(AppText::font(14, 500));
    using AppColors::css;
    // A style sheet height covers the content only, so the border is taken off first: 44 - 3 = 41
    // px, plus the 3 px border, makes 44. Unselected tabs carry the same border in transparent, so
    // choosing one does not shift its label.
    m_tabBar->setStyleSheet(QStringLiteral("QTabBar#deskTabs::tab { height: %1px; padding: 0px 18px 0px 14px; margin: 0px;"
                                           " color: %2; border: none; border-bottom: 3px solid transparent;"
                                           " background: transparent; }\n"
                                           "QTabBar#deskTabs::tab:selected { color: %3; font-weight: 700;"
                                           " border-bottom-color: %3; }\n"
                                           "QTabBar#deskTabs::tab:hover:!selected { background: %4; }\n")
                                .arg(tabHeight - 3)
                                .arg(css(AppColors::slate), css(AppColors::brand), css(AppColors::line)));

    m_bodies = new QStackedWidget(this);
    for (const Tab &tab : params.tabs) {
        m_tabBar->addTab(tabIcon(tab.icon, devicePixelRatioF()), tab.label);
        // A tab without a body still gets a blank widget: skipping it would shift each later body
        // by one against its tab.
        m_bodies->addWidget(tab.body ? tab.body : new QWidget);
    }
    if (!params.tabs.isEmpty()) {
        m_tabBar->setCurrentIndex(0);
        m_bodies->setCurrentIndex(0);
    }
    connect(m_tabBar, &QTabBar::currentChanged, m_bodies, &QStackedWidget::setCurrentIndex);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bottom = new QWidget;
    auto *strip = new QVBoxLayout(bottom);
    strip->setContentsMargins(8, 0, 8, 0);
    // The whole strip: a tab bar held to its size hint scrolls as soon as the chosen tab's bold
    // label outgrows the width it was measured at.
    strip->addWidget(m_tabBar);
    // The bar's layout takes `bottom` as its child, and the tab bar with it.
    m_topBar = new DeskTopBar({params.icon, params.title, params.subtitle, params.actions, params.back, bottom}, this);
    column->addWidget(m_topBar);
    column->addWidget(m_bodies, 1);
}

int DeskTabsPage::currentIndex() const
{
    return m_tabBar->currentIndex();
}

QWidget *DeskTabsPage::currentBody() const
{
    return m_bodies->currentWidget();
}

void DeskTabsPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::page);
}

// The frame becomes the body's parent. Used as a tab's body, it is the frame that currentBody()
// returns, not the widget inside it.
QWidget *DeskTabsPage::padded(QWidget *body)
{
    auto *frame = new QWidget;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(body);
    return frame;
}
