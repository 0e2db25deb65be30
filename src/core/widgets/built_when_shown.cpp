#include "core/widgets/built_when_shown.h"

#include <QVBoxLayout>

BuiltWhenShown::BuiltWhenShown(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void BuiltWhenShown::buildNow()
{
    build();
    m_built = true;
}

void BuiltWhenShown::setContent(QWidget *content)
{
    // The old content leaves from the event loop: a language change may arrive while one of
    // its children is still handling an event.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    layout()->addWidget(content);
}

void BuiltWhenShown::showEvent(QShowEvent *event)
{
    if (!m_built)
        buildNow();
    QWidget::showEvent(event);
}
