#pragma once

#include <QWidget>

class ApiClient;
class Clock;
class DashboardCubit;
class DeskTopBar;
class QVBoxLayout;
class Session;
class SessionCubit;

// The first screen after sign-in: greeting, shortcuts, the day's and month's figures, the
// 30-day sales chart, the week's best sellers and the cash boxes.
class HomePage final : public QWidget
{
    Q_OBJECT
public:
    HomePage(ApiClient &api, SessionCubit &session, Clock *clock = nullptr, QWidget *parent = nullptr);

    DashboardCubit *cubit() const { return m_cubit; }
    DeskTopBar *topBar() const { return m_topBar; }
    QWidget *body() const { return m_body; }

private:
    void render(bool rebuild);
    QWidget *dashboardColumn(const Session &session);

    DashboardCubit *m_cubit;
    SessionCubit &m_session;
    Clock *m_clock;
    QVBoxLayout *m_layout;
    DeskTopBar *m_topBar = nullptr;
    QWidget *m_area = nullptr; // inside the reloading frame; holds the body
    QWidget *m_body = nullptr;
};

// The row of shortcut buttons the user's permissions allow, the first one filled.
class QuickActions final : public QWidget
{
    Q_OBJECT
public:
    explicit QuickActions(const Session &session, QWidget *parent = nullptr);
};
