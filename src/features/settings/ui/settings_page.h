#pragma once

#include "core/auth/session.h"

#include <QWidget>

class DeskTopBar;
class DeskTileGroup;
class QVBoxLayout;

// The settings section's hub: link tiles to every settings screen the user may open,
// grouped under four titles. Built from the session as it is when the page is built.
class SettingsPage final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(const Session &session, QWidget *parent = nullptr);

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
