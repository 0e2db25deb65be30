#pragma once

#include "core/widgets/page_navigator.h"

#include <QList>
#include <QPointer>
#include <QStackedLayout>
#include <QWidget>

// A plain stack of pages, as a section's page area keeps them: the newest page in front.
// Records what each pop handed back.
class FakePageStack final : public QWidget, public PageNavigator
{
public:
    explicit FakePageStack(QWidget *parent = nullptr) : QWidget(parent), m_layout(new QStackedLayout(this))
    {
        PageNavigator::attach(this, this);
    }

    void push(QWidget *page)
    {
        m_layout->addWidget(page);
        m_layout->setCurrentWidget(page);
    }

    bool canPop() const override { return m_layout->count() > 1; }
    QWidget *currentPage() const override { return m_layout->currentWidget(); }
    void pop(Result result) override
    {
        QWidget *page = currentPage();
        if (!page)
            return;
        m_results.append(std::move(result));
        m_layout->removeWidget(page);
        page->deleteLater();
        m_layout->setCurrentIndex(m_layout->count() - 1);
    }

    int depth() const { return m_layout->count(); }
    const QList<Result> &results() const { return m_results; }

private:
    QStackedLayout *m_layout;
    QList<Result> m_results;
};
