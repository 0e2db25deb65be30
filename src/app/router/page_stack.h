#pragma once

#include "core/routing/location.h"
#include "core/widgets/outcome.h"
#include "core/widgets/page_navigator.h"

#include <QList>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>

// A navigator: a stack of pages of which only the top one is shown. Pages below it stay
// alive, hidden, with everything typed into them. Sheets open over the navigator they are
// called from. The pages inside find it as their PageNavigator, to go back or to close with a
// result for whoever pushed them.
class PageStack final : public QWidget, public PageNavigator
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
        // Completed when the page goes: with the value it closed with, else none.
        std::shared_ptr<OverlayOutcome> outcome;
        // Makes the page again for its location after a language switch.
        std::function<QWidget *()> build;
        // The language its words are in.
        QLocale language;
    };

    // A page to place: built only when no page with its key stands at its depth.
    struct PageSpec
    {
        QString key;
        Location location;
        std::any extra;
        std::function<QWidget *()> build;
        std::shared_ptr<OverlayOutcome> outcome = nullptr;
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
    // Drops the top page, handing `result` to whoever awaits it; false when it is the only one.
    bool popPage(Result result = std::nullopt);

    bool canPop() const override { return m_pages.size() > 1; }
    QWidget *currentPage() const override;
    void pop(Result result = std::nullopt) override { popPage(std::move(result)); }

protected:
    // A language switch reaches every page here, whichever section it stands in.
    void changeEvent(QEvent *event) override;

Q_SIGNALS:
    // After every page that went back, whoever asked: the location in front changed.
    void popped();

private:
    void adopt(Page &page);
    void discard(Page &page, Result result = std::nullopt);
    void showTop();
    Page made(const PageSpec &spec);
    // On a language switch every page is made again for its location, except one that holds
    // work typed into it (Retranslatable), which puts itself in the new language.
    void remakeInLanguage();
    static bool keepsTypedWork(const QWidget *page);

    QList<Page> m_pages;
};
