#pragma once

#include <QList>
#include <QWidget>

class PageStack;
class QStackedLayout;

// The shell's sections on top of each other, one in front. A section's navigator is made on
// its first visit and then kept, with its whole page stack, until the shell goes; the sections
// behind are hidden, so they take no keyboard focus and their key bindings and scanner
// listeners rest.
class SectionStack final : public QWidget
{
    Q_OBJECT
public:
    explicit SectionStack(int sectionCount, QWidget *parent = nullptr);

    int sectionCount() const { return int(m_sections.size()); }
    // -1 before the first section is shown.
    int currentIndex() const { return m_current; }
    // None until the section is first visited.
    PageStack *section(int index) const;
    // The section's navigator, made now on its first visit.
    PageStack *ensureSection(int index);
    // Brings the section to the front (making it on its first visit).
    void setCurrentIndex(int index);

Q_SIGNALS:
    void currentChanged(int index);

private:
    QStackedLayout *m_layout;
    QList<PageStack *> m_sections;
    int m_current = -1;
};
