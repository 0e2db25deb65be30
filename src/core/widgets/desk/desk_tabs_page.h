#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class DeskTopBar;
class QStackedWidget;
class QTabBar;

// A back-office page with tabs: the desk top bar with a tab bar under it, and one body per
// tab below. The first tab is chosen at first.
class DeskTabsPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tabHeight = 44;

    struct Tab
    {
        QString label{};
        char16_t icon{};
        QWidget *body{};
    };

    struct Params
    {
        char16_t icon{};
        QString title{};
        std::optional<QString> subtitle{};
        QList<QWidget *> actions{};
        bool back = false;
        QList<Tab> tabs{};
    };

    explicit DeskTabsPage(Params params, QWidget *parent = nullptr);

    // A tab's body with the page's usual 12 px around it.
    static QWidget *padded(QWidget *body);

    DeskTopBar *topBar() const { return m_topBar; }
    QTabBar *tabBar() const { return m_tabBar; }
    int currentIndex() const;
    QWidget *currentBody() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DeskTopBar *m_topBar;
    QTabBar *m_tabBar;
    QStackedWidget *m_bodies;
};
