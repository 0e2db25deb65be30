/*
 * Keeps one slot per section, null until ensureSection() fills it, and puts one navigator in
 * front. setCurrentIndex() goes through ensureSection(), so showing a section also makes it, while
 * section() only looks.
 */
#include "app/router/section_stack.h"

#include "app/router/page_stack.h"
#include "core/widgets/layers.h"

#include <QStackedLayout>

SectionStack::SectionStack(int sectionCount, QWidget *parent)
    : QWidget(parent), m_layout(new QStackedLayout(this)), m_sections(sectionCount, nullptr)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

PageStack *SectionStack::section(int index) const
{
    return index >= 0 && index < m_sections.size() ? m_sections.at(index) : nullptr;
}

PageStack *SectionStack::ensureSection(int index)
{
    if (index < 0 || index >= m_sections.size())
        return nullptr;
    if (!m_sections.at(index)) {
        auto *navigator = new PageStack(this);
        navigator->setObjectName(QStringLiteral("section%1").arg(index));
        m_sections[index] = navigator;
        m_layout->addWidget(navigator);
        // Also true on a first visit from setCurrentIndex(), which moves m_current only
        // afterwards: the new navigator starts inactive and the loop there activates it.
        if (index != m_current)
            Layers::setActive(navigator, false);
    }
    return m_sections.at(index);
}

void SectionStack::setCurrentIndex(int index)
{
    PageStack *front = ensureSection(index);
    if (!front || index == m_current)
        return;
    m_current = index;
    for (PageStack *section : std::as_const(m_sections))
        if (section)
            Layers::setActive(section, section == front);
    m_layout->setCurrentWidget(front);
    Q_EMIT currentChanged(index);
}
