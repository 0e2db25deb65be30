#pragma once

#include "core/auth/session.h"
#include "core/widgets/desk/desk_hub_page.h"

// The reports section: a tile per report the user may open, grouped by subject.
class ReportsHubPage final : public DeskHubPage
{
    Q_OBJECT
public:
    explicit ReportsHubPage(const Session &session, QWidget *parent = nullptr);

private:
    Content hubContent() override;

    Session m_session;
};
