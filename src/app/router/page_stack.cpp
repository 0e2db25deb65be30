#include "app/router/page_stack.h"

#include "core/widgets/layers.h"
#include "core/widgets/retranslatable.h"

#include <QEvent>
#include <QStackedLayout>

#include <algorithm>

PageStack::PageStack(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Layers::markNavigator(this);
    PageNavigator::attach(this, this);
}

PageStack::~PageStack()
{
    // Whoever still awaits a page gets its answer: none.
    for (const Page &page : std::as_const(m_pages))
        if (page.outcome)
            page.outcome->complete(std::nullopt);
}

QWidget *PageStack::currentPage() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.last().widget.data();
}

void PageStack::adopt(Page &page)
{
    if (!page.widget)
        return;
    page.widget->setParent(this);
    static_cast<QStackedLayout *>(layout())->addWidget(page.widget);
}

void PageStack::discard(Page &page, Result result)
{
    if (page.outcome)
        page.outcome->complete(std::move(result));
    // Pages go from the event loop: the navigation may have been started by a button on the
    // very page that is leaving.
    if (QWidget *widget = page.widget) {
        Layers::markClosed(widget);
        layout()->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
}

void PageStack::showTop()
{
    auto *stack = static_cast<QStackedLayout *>(layout());
    if (!m_pages.isEmpty() && m_pages.last().widget)
        stack->setCurrentWidget(m_pages.last().widget);
}

void PageStack::replace(const QList<PageSpec> &specs)
{
    qsizetype kept = 0;
    while (kept < m_pages.size() && kept < specs.size() && m_pages.at(kept).key == specs.at(kept).key
           && m_pages.at(kept).widget)
        ++kept;
    while (m_pages.size() > kept) {
        discard(m_pages.last());
        m_pages.removeLast();
    }
    for (qsizetype i = 0; i < kept; ++i) {
        m_pages[i].location = specs.at(i).location;
        m_pages[i].extra = specs.at(i).extra;
    }
    for (qsizetype i = kept; i < specs.size(); ++i) {
        Page page = made(specs.at(i));
        adopt(page);
        m_pages.append(std::move(page));
    }
    showTop();
}

PageStack::Page PageStack::made(const PageSpec &spec)
{
    // Pages are made with the application's default locale, which is the window's.
    return Page{spec.key, spec.location, spec.extra, spec.build(), spec.outcome, spec.build, QLocale()};
}

void PageStack::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        remakeInLanguage();
}

bool PageStack::keepsTypedWork(const QWidget *page)
{
    // A page that keeps its typed work puts itself in the new language, also when its route
    // wraps it in a frame.
    if (dynamic_cast<const Retranslatable *>(page))
        return true;
    const QList<QWidget *> inside = page->findChildren<QWidget *>();
    return std::any_of(inside.cbegin(), inside.cend(),
                       [](const QWidget *widget) { return dynamic_cast<const Retranslatable *>(widget) != nullptr; });
}

void PageStack::remakeInLanguage()
{
    const QLocale now = locale();
    for (Page &page : m_pages) {
        if (page.language == now || !page.widget)
            continue;
        page.language = now;
        if (keepsTypedWork(page.widget) || !page.build)
            continue;
        // The old page leaves as a discarded one does, but whoever awaits it keeps waiting:
        // the page made in its place for the same location carries the answer.
        QWidget *old = page.widget;
        Layers::markClosed(old);
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
        page.widget = page.build();
        adopt(page);
    }
    showTop();
}

void PageStack::push(const PageSpec &spec)
{
    Page page = made(spec);
    adopt(page);
    m_pages.append(std::move(page));
    showTop();
}

bool PageStack::popPage(Result result)
{
    if (m_pages.size() <= 1)
        return false;
    Page page = m_pages.takeLast();
    showTop();
    discard(page, std::move(result));
    Q_EMIT popped();
    return true;
}
