#pragma once

#include "core/l10n/app_localizations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QWidget>

#include <QImage>
#include <QList>
#include <QRect>

#include <functional>
#include <memory>

namespace TestUi {

inline QLocale english()
{
    return QLocale(QLocale::English, QLocale::AnyTerritory);
}

inline QLocale egyptian()
{
    return QLocale(QLocale::Arabic, QLocale::AnyTerritory);
}

inline QLocale standardArabic()
{
    return QLocale(QLocale::Arabic, QLocale::SaudiArabia);
}

// A shown, active top-level window of `size` in `locale`, as the app's main window would be.
std::unique_ptr<QWidget> window(const QLocale &locale = english(), QSize size = {1024, 768});

// Types `text` into `widget` one key at a time, any script (QTest::keyClicks takes ASCII only).
void typeText(QWidget *widget, const QString &text);

// Which of `glyphs` (icon-font code points) is drawn in `area` of `shot`: the ink there (the
// pixels `isInk` picks) against each glyph drawn alone at the area's size, so that no step
// between the chosen glyph and the pixels can hide a wrong or turned icon. -1 without ink or
// when two glyphs match alike.
int drawnGlyph(const QImage &shot, const QRect &area, const std::function<bool(QRgb)> &isInk,
               const QList<char16_t> &glyphs);

// Lets queued work (deferred deletes, coroutine resumptions) run.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace TestUi
