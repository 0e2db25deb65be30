#pragma once

#include "core/routing/route_table.h"

#include <QString>
#include <QWidget>

// The passage out of the shell and back: shown for one frame while the shell and every
// section are dropped, then it goes to its target, where they are built afresh (after a
// branch switch, so that no screen keeps the old branch's data).
class SwitchingPage final : public QWidget
{
    Q_OBJECT
public:
    explicit SwitchingPage(QString to, QWidget *parent = nullptr);

    const QString &to() const { return m_to; }

    // /switching?to=<location>: where it goes on is read by `switchingTarget`.
    static RouteDef route();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_to;
    bool m_scheduled = false;
};
