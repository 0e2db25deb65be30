#pragma once

#include "core/routing/location.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>

// A navigator: a stack of pages of which only the top one is shown. Pages below it stay
// alive, hidden, with everything typed into them. Sheets open over the navigator they are
// called from.
class PageStack final : public QWidget
{
    Q_OBJECT
public:
    struct Page
    {
        // Pages with equal keys at the same depth are the same page: replacing the stack
        // keeps their widgets.
        QString key;
        Location location;
        std::any extra;
        QPointer<QWidget> widget;
    };

    // A page to place: built only when no page with its key stands at its depth.
    struct PageSpec
    {
        QString key;
        Location location;
        std::any extra;
        std::function<QWidget *()> build;
    };

    explicit PageStack(QWidget *parent = nullptr);
    ~PageStack() override;

    int count() const { return int(m_pages.size()); }
    bool isEmpty() const { return m_pages.isEmpty(); }
    const Page &top() const { return m_pages.last(); }
    const QList<Page> &pages() const { return m_pages; }

    // The stack becomes `specs`: the pages that match from the bottom up are kept, the rest
    // go and the missing ones are built.
    void replace(const QList<PageSpec> &specs);
    void push(const PageSpec &spec);
    // Drops the top page; false when it is the only one.
    bool pop();

private:
    void adopt(Page &page);
    void discard(Page &page);
    void showTop();

    QList<Page> m_pages;
};
