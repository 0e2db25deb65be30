#pragma once

#include <QList>

class QWidget;

// `children` one under another, `spacing` apart, on a widget of their own without margins;
// null entries (parts a user may not see) are passed over.
QWidget *widgetColumn(const QList<QWidget *> &children, int spacing = 12);
