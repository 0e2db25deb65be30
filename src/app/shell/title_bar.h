#pragma once

#include "core/window/window_drag_bar.h"

#include <QList>
#include <QString>

class NavPill;
class QScrollArea;
class QToolButton;
class Session;
class SyncCubit;
class UserMenu;

// The application's own title bar: dragging it moves the window, a double click maximises.
// In a compact window (no side navigation) it also carries the section pills and the
// system sections' buttons.
class TitleBar final : public WindowDragBar
{
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    // Below this width the product name goes and the pills lose their labels.
    static constexpr int kNarrowBelow = 1450;

    TitleBar(const Session &session, const QString &location, bool compact, int windowWidth, SyncCubit *sync,
             QWidget *parent = nullptr);

    bool compact() const { return m_compact; }
    bool narrow() const { return m_narrow; }
    QList<NavPill *> pills() const { return m_pills; }
    QList<QToolButton *> systemButtons() const { return m_systemButtons; }
    QWidget *productName() const { return m_productName; }
    UserMenu *userMenu() const { return m_userMenu; }
    // The scrolling strip that holds the pills of a compact window; null otherwise.
    QScrollArea *pillStrip() const { return m_pillStrip; }

private:
    QScrollArea *m_pillStrip = nullptr;
    bool m_compact;
    bool m_narrow;
    QList<NavPill *> m_pills;
    QList<QToolButton *> m_systemButtons;
    QWidget *m_productName = nullptr;
    UserMenu *m_userMenu = nullptr;
};
