#include "support/widget_helpers.h"

#include "core/theme/app_theme.h"
#include "core/widgets/context.h"

#include <QCursor>
#include <QTest>

namespace TestUi {

std::unique_ptr<QWidget> window(const QLocale &locale, QSize size)
{
    static const bool themed = [] {
        AppTheme::apply(true);
        return true;
    }();
    Q_UNUSED(themed);
    auto w = std::make_unique<QWidget>();
    applyLanguage(w.get(), locale);
    w->resize(size);
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    (void)QTest::qWaitForWindowExposed(w.get());
    // Keep the pointer off the toasts' corner: a card shown under it counts as hovered.
    QCursor::setPos(w->mapToGlobal(QPoint(w->width() - 2, w->height() - 2)));
    return w;
}

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const Qt::Key key = c.unicode() < 128 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

} // namespace TestUi
