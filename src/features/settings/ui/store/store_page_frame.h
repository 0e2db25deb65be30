#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

// The frame the store settings screens share: `content` scrolls in the body of a page frame,
// with an optional main button at the foot or a floating one. The screens build it again
// when their language changes: `replaceStorePageFrame` puts the new frame where the old was.
QWidget *storePageFrame(const QString &title, char16_t icon, QWidget *content, int maxWidth, QWidget *bottomBar,
                        QWidget *floatingButton = nullptr);
void replaceStorePageFrame(QVBoxLayout *root, QWidget *&current, QWidget *next);
