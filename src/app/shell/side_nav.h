#pragma once

#include "core/widgets/surface_card.h"

#include <QList>
#include <QString>

class NavPill;
class QScrollArea;
class Session;

// The side navigation of wide windows: the sections the user may open in their groups, the
// system sections fixed at the bottom. Tab walks all of its pills before leaving it.
class SideNav final : public SurfaceCard
{
    Q_OBJECT
public:
    static constexpr int kWidth = 216;
    static constexpr int kDividerHeight = 8;

    SideNav(const Session &session, const QString &location, QWidget *parent = nullptr);

    QList<NavPill *> pills() const { return m_pills; }
    // The group headings shown, in order.
    QStringList headings() const { return m_headings; }
    // The scrolling list of the main groups (the system group stays fixed under it).
    QScrollArea *list() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The pills' room above and below, as much as lets every pill show at this height.
    void fitPills();

    QScrollArea *m_list = nullptr;
    QList<NavPill *> m_pills;
    QStringList m_headings;
    QList<QWidget *> m_headingLabels;
};
