#pragma once

#include "core/auth/session.h"
#include "core/widgets/desk/desk_hub_page.h"

// The settings section's hub: link tiles to every settings screen the user may open,
// grouped under four titles. Built from the session as it is when the page is built.
class SettingsPage final : public DeskHubPage
{
    Q_OBJECT
public:
    explicit SettingsPage(const Session &session, QWidget *parent = nullptr);

private:
    Content hubContent() override;

    Session m_session;
};
