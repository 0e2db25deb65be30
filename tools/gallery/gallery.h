#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QWidget;

// Every shared control and desk piece on sample data, page by page, in any of the three
// languages: for looking at them side by side, and for the screenshot test.
namespace Gallery {

enum class Page { desk, controls, form, tabs, till };

QList<Page> pages();
QString nameOf(Page page);

// Builds `page` with its texts in `locale`'s language. Give it a parent already in that
// language (applyLanguage) so the controls read it too.
QWidget *build(Page page, const QLocale &locale, QWidget *parent);

} // namespace Gallery
