/*
 * Wraps a screen's content in a scrolling page frame and swaps one such frame for another in a
 * layout.
 */
#include "features/settings/ui/store/store_page_frame.h"

#include "core/widgets/page_scaffold.h"

#include <QScrollArea>
#include <QVBoxLayout>

QWidget *storePageFrame(const QString &title, char16_t icon, QWidget *content, int maxWidth, QWidget *bottomBar,
                        QWidget *floatingButton)
{
    content->setAutoFillBackground(false);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);

    PageScaffold::Params frame;
    frame.title = title;
    frame.icon = icon;
    frame.body = scroll;
    frame.bottomBar = bottomBar;
    frame.floatingButton = floatingButton;
    frame.maxWidth = maxWidth;
    return new PageScaffold(std::move(frame));
}

// `current` is the caller's own pointer, null on the first call, and is set to the new frame. A
// widget that must survive has to sit in `next` already, as the old frame is deleted with its
// children.
void replaceStorePageFrame(QVBoxLayout *root, QWidget *&current, QWidget *next)
{
    if (current) {
        root->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    current = next;
    root->addWidget(next);
}
