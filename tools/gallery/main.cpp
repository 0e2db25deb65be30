// The controls gallery: tavlino-gallery [desk|controls|form|tabs|till|checkout] [ar|ar_SA|en]
#include "gallery.h"

#include "core/l10n/app_language.h"
#include "core/theme/app_theme.h"
#include "core/widgets/context.h"
#include "core/widgets/language_switcher.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

// Missing arguments fall back to the desk page and English. The lambdas below capture this
// function's locals by reference, which holds because app.exec() keeps them in scope while signals
// arrive.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString pageName = args.value(1, QStringLiteral("desk"));
    QString code = args.value(2, QStringLiteral("en"));

    QWidget window;
    window.resize(1440, 900);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto *pagePicker = new QComboBox;
    for (Gallery::Page page : Gallery::pages())
        pagePicker->addItem(Gallery::nameOf(page), int(page));
    auto *languages = new LanguageSwitcher(false);
    bar->addWidget(pagePicker);
    bar->addWidget(languages);
    bar->addStretch(1);
    column->addLayout(bar);

    // Turns null by itself once the page is deleted, so the first call of show, with no page yet,
    // deletes a null pointer, which does nothing.
    QPointer<QWidget> shown;
    auto show = [&] {
        const AppLanguage &language = languageByCode(code);
        AppTheme::apply(!language.isArabic());
        applyLanguage(&window, language.locale);
        // Deleting the old page also takes it out of the column, leaving room for the new one.
        delete shown.data();
        const auto page = Gallery::Page(pagePicker->currentData().toInt());
        shown = Gallery::build(page, language.locale, &window);
        column->addWidget(shown, 1);
        shown->show();
    };
    // An unlisted name gives -1 from findText, raised to 0, the first page. Set before the signal
    // is connected, so the page isn't built twice at startup.
    pagePicker->setCurrentIndex(std::max(0, pagePicker->findText(pageName)));
    QObject::connect(pagePicker, &QComboBox::currentIndexChanged, &window, [&] { show(); });
    QObject::connect(languages, &LanguageSwitcher::chosen, &window, [&](const QString &chosen) {
        code = chosen;
        show();
    });
    show();
    window.show();
    return app.exec();
}
