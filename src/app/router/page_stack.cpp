#include "app/router/page_stack.h"

#include "core/widgets/layers.h"

#include <QStackedLayout>

PageStack::PageStack(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Layers::markNavigator(this);
}

PageStack::~PageStack() = default;

void PageStack::adopt(Page &page)
{
    if (!page.widget)
        return;
    page.widget->setParent(this);
    static_cast<QStackedLayout *>(layout())->addWidget(page.widget);
}

void PageStack::discard(Page &page)
{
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
        const PageSpec &spec = specs.at(i);
        Page page{spec.key, spec.location, spec.extra, spec.build()};
        adopt(page);
        m_pages.append(std::move(page));
    }
    showTop();
}

void PageStack::push(const PageSpec &spec)
{
    Page page{spec.key, spec.location, spec.extra, spec.build()};
    adopt(page);
    m_pages.append(std::move(page));
    showTop();
}

bool PageStack::pop()
{
    if (m_pages.size() <= 1)
        return false;
    discard(m_pages.last());
    m_pages.removeLast();
    showTop();
    return true;
}
