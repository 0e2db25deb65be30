/*
 * Builds the application's palette, default font and style sheet from the shared colours and
 * radii, and installs them on the running QApplication. apply() is the way in: it registers the
 * fonts, installs AppStyle once, then has light() gather a fresh ThemeData and hands its parts to
 * Qt. It needs the QApplication to exist, and it may be called again, for instance with another
 * language, since only the style is guarded against a second installation.
 */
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
    // A colour set without a group goes to all groups, so these disabled colours must come after
    // the general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faint);
    p.setColor(QPalette::Disabled, QPalette::Base, line);
    return p;
}

// The sheet is one string grown rule by rule, starting with the buttons. Between rules of equal
// specificity the later one wins, so moving a block can change the look. Each arg() call fills the
// lowest-numbered markers still left, so the order of the calls has to follow the numbers in the
// text.
QString styleSheet()
{
    using AppColors::css;
    QString s = AppButtons::styleSheet();
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 6px;"
                        " padding: 4px 8px; font-size: %3pt; }\n")
             .arg(css(AppColors::ink), css(AppColors::white))
             .arg(AppText::points(12));
    // The first call fills %1 and %2, the radii take %3 and %4, and the last call %5 and %6. A
    // marker used twice, like %6 here, gets the same value in both places.
    s += QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: %3px; padding: 6px; }\n"
                        "QMenu::item { padding: 6px 14px; border-radius: %4px; color: %5; }\n"
                        "QMenu::item:selected { background: %6; }\n"
                        "QMenu::separator { height: 1px; background: %6; margin: 4px 0px; }\n")
             .arg(css(AppColors::white), css(AppColors::hairline))
             .arg(Radii::cardR)
             .arg(Radii::controlR)
             .arg(css(AppColors::text), css(AppColors::line));
    // The transparent text colour hides the percentage that a progress bar would otherwise write
    // over itself.
    s += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; color: transparent; }\n"
                        "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
             .arg(css(AppColors::tealTrack), css(AppColors::brand));
    // Each tab carries the 3px bottom border, transparent until selected, so selecting one changes
    // a colour and doesn't shift its label. %2 takes a whole run of declarations, with 14 px
    // written as 10.5pt.
    s += QStringLiteral("QTabBar::tab { color: %1; %2 padding: 10px 14px; border: none;"
                        " border-bottom: 3px solid transparent; background: transparent; }\n"
                        "QTabBar::tab:selected { color: %3; font-weight: 600; border-bottom-color: %4; }\n")
             .arg(css(AppColors::muted), QStringLiteral("font-size: %1pt; font-weight: 500;").arg(AppText::points(14)),
                  css(AppColors::text), css(AppColors::brand));
    // Frame shape 4 is QFrame::HLine, so this reaches the separator lines and leaves other frames
    // alone. The line is the background, held to 1px high, in place of the frame's own drawing.
    s += QStringLiteral("QFrame[frameShape=\"4\"] { background: %1; border: none; max-height: 1px; }\n")
             .arg(css(AppColors::line));
    // Every scroll bar, list box, table and text box in the theme's look: one left to the
    // platform stands out as a control from another program.
    s += AppTheme::scrollBarSheet();
    // Nine markers are filled in three steps: %1 to %3 by the first call, %4 by the radius, %5 to
    // %9 by the last. The popup list is a view of its own, so it needs its colours spelt out; it
    // reuses %1 to %3 to match the closed box.
    s += QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                        " padding: 4px 10px; }\n"
                        // The arrow sits in the box's own padding, a bare chevron: without a
                        // rule of its own the platform draws a sunken button around it.
                        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                        " width: 22px; border: none; background: transparent; }\n"
                        "QComboBox::down-arrow { image: url(:/assets/images/combo_arrow.png); width: 16px; height: 16px; }\n"
                        "QComboBox::down-arrow:disabled { image: url(:/assets/images/combo_arrow_disabled.png); }\n"
                        "QComboBox:hover { border-color: %5; }\n"
                        "QComboBox:focus, QComboBox:on { border-color: %6; }\n"
                        "QComboBox:disabled { background: %7; color: %8; }\n"
                        "QComboBox QAbstractItemView { background: %1; border: 1px solid %3; outline: none;"
                        " selection-background-color: %9; selection-color: %2; }\n")
             .arg(css(AppColors::white), css(AppColors::text), css(AppColors::border))
             .arg(Radii::controlR)
             .arg(css(AppColors::borderHover), css(AppColors::brand), css(AppColors::line), css(AppColors::faint),
                  css(AppColors::tealTint));
    // The line under the header and the grid share %3, so they read as one set of rules. The
    // alternate row colour shows only in tables that turn alternating rows on.
    s += QStringLiteral("QHeaderView { background: transparent; border: none; }\n"
                        "QHeaderView::section { background: %1; color: %2; border: none; border-bottom: 1px solid %3;"
                        " padding: 8px 12px; font-weight: 600; }\n"
                        "QTableView { background: %1; border: none; gridline-color: %3; alternate-background-color: %4;"
                        " selection-background-color: %5; selection-color: %6; }\n"
                        "QTableView QTableCornerButton::section { background: %1; border: none; }\n")
             .arg(css(AppColors::white), css(AppColors::muted), css(AppColors::border), css(AppColors::page),
                  css(AppColors::tealTint), css(AppColors::text));
    // Only boxes still in the platform's frame: a box inside a field of the kit has none.
    s += QStringLiteral("QPlainTextEdit[frameShape=\"6\"], QTextEdit[frameShape=\"6\"] { background: %1; color: %2;"
                        " border: 1px solid %3; border-radius: %4px; padding: 4px 6px; }\n"
                        "QPlainTextEdit[frameShape=\"6\"]:hover, QTextEdit[frameShape=\"6\"]:hover { border-color: %5; }\n"
                        "QPlainTextEdit[frameShape=\"6\"]:focus, QTextEdit[frameShape=\"6\"]:focus { border-color: %6; }\n")
             .arg(css(AppColors::white), css(AppColors::text), css(AppColors::border))
             .arg(Radii::controlR)
             .arg(css(AppColors::borderHover), css(AppColors::brand));
    return s;
}

} // namespace

namespace AppTheme {

QString scrollBarSheet()
{
    constexpr int kBarThickness = 6;
    // The thickness serves as width for vertical bars and height for horizontal ones, and half of
    // it, 3px, rounds the handle's ends fully. The 24px minimum keeps the handle big enough to
    // grab when the content is very long. Giving the line buttons no size removes the arrows, and
    // clear page areas leave only the handle visible.
    return QStringLiteral("QScrollBar { background: transparent; border: none; margin: 0px; }\n"
                          "QScrollBar:vertical { width: %1px; }\n"
                          "QScrollBar:horizontal { height: %1px; }\n"
                          "QScrollBar::handle { background: %2; border-radius: %3px; }\n"
                          "QScrollBar::handle:hover { background: %4; }\n"
                          "QScrollBar::handle:vertical { min-height: 24px; }\n"
                          "QScrollBar::handle:horizontal { min-width: 24px; }\n"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; }\n"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
        .arg(kBarThickness)
        .arg(AppColors::css(AppColors::borderHover))
        .arg(kBarThickness / 2)
        .arg(AppColors::css(AppColors::faint));
}

// Only puts the values together and changes nothing in the application. The language reaches the
// text styles alone; palette, font and sheet are the same for either value.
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
    // Comes before the default font is set, as that font asks for Cairo by name and Qt can match
    // it only once it is registered. The result isn't checked: a failed font doesn't stop the rest
    // of the theme.
    AppFonts::ensureLoaded();
    // The style sheet wraps whatever style is set, so remember the style was installed.
    static bool styled = false;
    if (!styled) {
        // QApplication takes ownership of the style, so nothing here keeps or deletes it.
        QApplication::setStyle(new AppStyle);
        styled = true;
    }
    const ThemeData t = light(english);
    QApplication::setPalette(t.palette);
    QApplication::setFont(t.font);
    // Setting the sheet polishes existing widgets again, so a repeated call restyles windows
    // already open. The text styles in t.text aren't installed anywhere by this call; labels that
    // took their font from them keep it until they are set again.
    qApp->setStyleSheet(t.styleSheet);
}

} // namespace AppTheme
