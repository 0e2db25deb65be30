// Renders the kit as a screen would use it, in English and in Arabic, and saves the
// pictures under build/screenshots for a reviewer to look at; each is inspected as the screen
// inspection checks a screen.
#include "core/l10n/app_localizations.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_style.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/surface_card.h"
#include "core/widgets/toaster.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Filled by position in the test below, so the order of the fields is part of the contract: two
// strings swapped would still compile and only show in the picture.
struct Sample
{
    const char *file;
    QLocale locale;
    QString title, body, micro, field, fieldError, save, open, more, cancel, toast, errorToast, undo, question;
};

// The label has no parent yet; the layout it is added to gives it one. The palette is changed only
// when the style brings a colour, so other labels keep the one they inherit.
QLabel *styled(const QString &text, const TextStyle &style)
{
    auto *label = new QLabel(text);
    label->setFont(style.font());
    label->setWordWrap(true);
    if (style.color) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, *style.color);
        label->setPalette(p);
    }
    return label;
}

// Builds the page first, then a toast, the dialog and an error toast in that order, because the
// check at the end relies on the newest toast lying above the dialog's barrier. It returns void,
// which the fatal assertion inside requires.
void render(const Sample &s)
{
    // Animations follow this clock and move on by the advance calls, so the picture does not
    // depend on how fast the machine runs. Declared before the window, it outlives it.
    MotionClock clock;
    // The window's opening size: the dialog in the middle, the card beside it.
    auto window = TestUi::window(s.locale, {1440, 900});
    // The text theme depends on whether the language is English, so the two samples get different
    // ones.
    const AppTextTheme text = AppText::theme(s.locale.language() == QLocale::English);
    auto *page = new QVBoxLayout(window.get());
    // Layout margins are not mirrored: the card stays on the right, clear of the toasts.
    page->setContentsMargins(960, 40, 40, 40);

    auto *card = new SurfaceCard;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(AppText::micro(card, s.micro));
    column->addWidget(styled(s.title, text.titleLarge));
    // Both scripts in one card: Arabic and English, digits in Cairo.
    column->addWidget(styled(s.body, text.bodyMedium));
    column->addWidget(styled(QStringLiteral("Cairo 1234567890 · القاهرة ١٢٣"), text.bodySmall));
    auto *field = new QLineEdit(s.field);
    column->addWidget(field);
    auto *bad = new QLineEdit(QStringLiteral("12a"));
    bad->setProperty(AppStyle::errorProperty, true);
    column->addWidget(bad);
    column->addWidget(styled(s.fieldError, text.bodySmall));
    auto *check = new QCheckBox(s.more);
    check->setChecked(true);
    column->addWidget(check);
    auto *buttons = new QHBoxLayout;
    auto *save = new QPushButton(s.save);
    AppButtons::confirm(save);
    auto *open = new QPushButton(s.open);
    AppButtons::ink(open);
    auto *secondary = new QPushButton(s.more);
    AppButtons::secondary(secondary);
    auto *ghost = new QPushButton(s.cancel);
    AppButtons::ghost(ghost);
    auto *icon = new QToolButton;
    icon->setIcon(AppIcons::icon(AppIcons::search, AppColors::slate));
    AppButtons::icon(icon);
    // The casts give the list one element type; with both push buttons and a tool button in it,
    // the loop could not deduce one.
    for (QWidget *w : {static_cast<QWidget *>(save), static_cast<QWidget *>(open), static_cast<QWidget *>(secondary),
                       static_cast<QWidget *>(ghost), static_cast<QWidget *>(icon)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    column->addLayout(buttons);
    page->addWidget(card);
    page->addStretch(1);
    // Lets the page be laid out before anything is put on top of it.
    QApplication::processEvents();

    toast(window.get(), s.toast, {ToastAction(s.undo, [] {})});
    clock.advance(300);
    // The task is kept but not awaited: nobody answers the question, so waiting would never end,
    // and the dialog has to be open in the picture.
    auto answer = confirmDialog(window.get(), s.question);
    clock.advance(300);
    toast(window.get(), s.errorToast, {}, true);
    clock.advance(300);
    field->setFocus();

    // The build folder comes from a compile-time definition. mkpath makes missing parent folders
    // and succeeds when the folder is already there.
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    const QImage shot = window->grab().toImage();
    // A failed save ends this render only; the test still goes on to the next language.
    ASSERT_TRUE(shot.save(dir + QLatin1Char('/') + QString::fromLatin1(s.file)));
    // Inspects the live widgets, not the saved picture, so it has to run before the window is
    // closed.
    ScreenInspection::expectClean(window.get(), QString::fromLatin1(s.file));
    // The newest toast sits over the barrier at the top-left corner: white, not dimmed.
    EXPECT_EQ(shot.pixelColor(16 + 300, 64 + 30), AppColors::white);
    // Closed by hand rather than at the end of the scope, so that events left by the dialog and
    // toasts run here, with the motion clock still alive, and not during the next picture.
    window.reset();
    TestUi::settle();
}

TEST(Screenshot, KitInEnglishAndArabic)
{
    // Each sample mixes both scripts in its body text, so either picture shows Arabic and Latin
    // letters on one line.
    render({"kit_en.png", TestUi::english(), QStringLiteral("Today's sales"),
            QStringLiteral("Cash drawer balance is 1,250.50 EGP — الرصيد ١٢٥٠"), QStringLiteral("Sales summary"),
            QStringLiteral("Search products"), QStringLiteral("Enter a valid number"), QStringLiteral("Save"),
            QStringLiteral("Open"), QStringLiteral("Print receipt"), QStringLiteral("Cancel"),
            QStringLiteral("Cart cleared"), QStringLiteral("Can't reach the printer. Check it is on and on the same network."),
            QStringLiteral("Undo"), QStringLiteral("Delete this product? This can't be undone.")});
    render({"kit_ar.png", TestUi::egyptian(), QStringLiteral("مبيعات النهارده"),
            QStringLiteral("رصيد الدرج 1,250.50 ج.م — Cash drawer"), QStringLiteral("ملخص المبيعات"),
            QStringLiteral("دوّر على صنف"), QStringLiteral("اكتب رقم صحيح"), QStringLiteral("حفظ"), QStringLiteral("فتح"),
            QStringLiteral("اطبع الفاتورة"), QStringLiteral("إلغاء"), QStringLiteral("السلة اتفضت"),
            QStringLiteral("مش قادرين نوصل للطابعة. اتأكد إنها شغالة ومتوصلة بنفس الشبكة."), QStringLiteral("تراجع"),
            QStringLiteral("تمسح الصنف ده؟ مش هتقدر ترجّعه.")});
}

} // namespace
