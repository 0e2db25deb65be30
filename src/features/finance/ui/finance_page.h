#pragma once

#include "core/widgets/built_when_shown.h"

#include <QWidget>

class ApiClient;
class Clock;
class DeskTabsPage;

// The money screen: cash boxes, payments, expenses, shifts, journal and the chart of
// accounts, each tab and action only for the users whose permissions unlock it.
class FinancePage final : public BuiltWhenShown
{
    Q_OBJECT
public:
    explicit FinancePage(ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);

    DeskTabsPage *tabs() const { return m_tabs; }

private:
    void build() override;

    ApiClient &m_client;
    Clock *m_clock;
    DeskTabsPage *m_tabs = nullptr;
};
