#include "core/theme/app_theme.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_style.h"
#include "core/theme/radii.h"

#include <QApplication>

namespace {

QPalette palette()
{
    using namespace AppColors;
    QPalette p;
    p.setColor(QPalette::Window, page);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, white);
    p.setColor(QPalette::AlternateBase, line);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, white);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, white);
    p.setColor(QPalette::Highlight, brand);
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::ToolTipBase, ink);
    p.setColor(QPalette::ToolTipText, white);
    p.setColor(QPalette::PlaceholderText, faint);
    p.setColor(QPalette::Link, brand);
    p.setColor(QPalette::Light, white);
    p.setColor(QPalette::Midlight, line);
    p.setColor(QPalette::Mid, border);
    p.setColor(QPalette::Dark, borderHover);
    p.setColor(QPalette::Shadow, hairline);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faint);
    p.setColor(QPalette::Disabled, QPalette::Base, line);
    return p;
}

QString styleSheet()
{
    using AppColors::css;
    QString s = AppButtons::styleSheet();
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 6px;"
                        " padding: 4px 8px; font-size: %3pt; }\n")
             .arg(css(AppColors::ink), css(AppColors::white))
             .arg(AppText::points(12));
    s += QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: %3px; padding: 6px; }\n"
                        "QMenu::item { padding: 6px 14px; border-radius: %4px; color: %5; }\n"
                        "QMenu::item:selected { background: %6; }\n"
                        "QMenu::separator { height: 1px; background: %6; margin: 4px 0px; }\n")
             .arg(css(AppColors::white), css(AppColors::hairline))
             .arg(Radii::cardR)
             .arg(Radii::controlR)
             .arg(css(AppColors::text), css(AppColors::line));
    s += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; color: transparent; }\n"
                        "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
             .arg(css(AppColors::tealTrack), css(AppColors::brand));
    s += QStringLiteral("QTabBar::tab { color: %1; %2 padding: 10px 14px; border: none;"
                        " border-bottom: 3px solid transparent; background: transparent; }\n"
                        "QTabBar::tab:selected { color: %3; font-weight: 600; border-bottom-color: %4; }\n")
             .arg(css(AppColors::muted), QStringLiteral("font-size: %1pt; font-weight: 500;").arg(AppText::points(14)),
                  css(AppColors::text), css(AppColors::brand));
    s += QStringLiteral("QFrame[frameShape=\"4\"] { background: %1; border: none; max-height: 1px; }\n")
             .arg(css(AppColors::line));
    return s;
}

} // namespace

namespace AppTheme {

ThemeData light(bool english)
{
    ThemeData t;
    t.palette = palette();
    t.text = AppText::theme(english);
    t.font = AppText::font(14);
    t.styleSheet = styleSheet();
    return t;
}

void apply(bool english)
{
    AppFonts::ensureLoaded();
    // The style sheet wraps whatever style is set, so remember the style was installed.
    static bool styled = false;
    if (!styled) {
        QApplication::setStyle(new AppStyle);
        styled = true;
    }
    const ThemeData t = light(english);
    QApplication::setPalette(t.palette);
    QApplication::setFont(t.font);
    qApp->setStyleSheet(t.styleSheet);
}

} // namespace AppTheme
