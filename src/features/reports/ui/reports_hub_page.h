#pragma once

#include "core/auth/session.h"

#include <QWidget>

class DeskTopBar;
class DeskTileGroup;
class QVBoxLayout;

// The reports section: a tile per report the user may open, grouped by subject.
class ReportsHubPage final : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsHubPage(const Session &session, QWidget *parent = nullptr);

    DeskTopBar *topBar() const { return m_topBar; }
    QList<DeskTileGroup *> groups() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();

    Session m_session;
    DeskTopBar *m_topBar = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout;
};
