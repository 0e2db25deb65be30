#pragma once

#include <QWidget>

class ApiClient;
class Clock;
class DeskTabsPage;

// "/inventory": the shop's stock from the server in four tabs, and the buttons that open a new
// stock document for the users allowed to make one.
class InventoryPage final : public QWidget
{
    Q_OBJECT
public:
    InventoryPage(ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);

    // None before the first showing.
    DeskTabsPage *tabs() const { return m_tabs; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();

    ApiClient &m_client;
    Clock *m_clock;
    DeskTabsPage *m_tabs = nullptr;
};
