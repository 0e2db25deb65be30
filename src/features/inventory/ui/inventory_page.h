#pragma once

#include "core/widgets/built_when_shown.h"

#include <QWidget>

class ApiClient;
class Clock;
class DeskTabsPage;

// "/inventory": the shop's stock from the server in four tabs, and the buttons that open a new
// stock document for the users allowed to make one.
class InventoryPage final : public BuiltWhenShown
{
    Q_OBJECT
public:
    InventoryPage(ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);

    // None before the first showing.
    DeskTabsPage *tabs() const { return m_tabs; }

private:
    void build() override;

    ApiClient &m_client;
    Clock *m_clock;
    DeskTabsPage *m_tabs = nullptr;
};
