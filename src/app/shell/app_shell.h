#pragma once

#include "app/router/shell_view.h"

#include <QPointer>

class AppShortcuts;
class HardwareScannerListener;
class Motion;
class QHBoxLayout;
class QVBoxLayout;
class SectionVeil;
class SideNav;
class SyncBanner;
class TitleBar;

// The window around the signed-in sections: title bar, sync strip, side navigation on wide
// windows and the content card with the section stack. Title bar and navigation are made
// again at every navigation and whenever the window crosses a width threshold; the sections
// themselves stay alive throughout.
class AppShell final : public ShellView
{
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1280;
    static constexpr int kFadeMs = 120;
    static constexpr qreal kFadeFrom = 0.4;

    AppShell(AppRouter &router, SectionStack *sections, QWidget *parent = nullptr);

    static ShellFactory factory();

    void setLocation(const QString &matchedPath) override;
    void retranslate() override;
    const QString &location() const { return m_location; }
    bool wide() const { return m_wide; }

    TitleBar *titleBar() const { return m_titleBar; }
    SideNav *sideNav() const { return m_sideNav; }
    SyncBanner *syncBanner() const { return m_banner; }
    AppShortcuts *shortcuts() const { return m_shortcuts; }
    // The section stack's opacity as the fade stands.
    qreal sectionOpacity() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void placeSideNav();
    void fadeIn();

    AppRouter &m_router;
    SectionStack *m_sections;
    QString m_location;
    bool m_wide = false;
    bool m_narrow = false;
    bool m_built = false;
    QVBoxLayout *m_column;
    QHBoxLayout *m_row;
    QWidget *m_sideSlot;
    TitleBar *m_titleBar = nullptr;
    SideNav *m_sideNav = nullptr;
    SyncBanner *m_banner = nullptr;
    AppShortcuts *m_shortcuts;
    HardwareScannerListener *m_scanner;
    SectionVeil *m_veil;
    Motion *m_fade;
};
