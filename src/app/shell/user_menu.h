#pragma once

#include "core/auth/session.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>

class QMenu;

// The chip at the end of the title bar: who is signed in and in which branch. Its menu
// switches the branch, hands the till to another cashier, leads to the password change and
// signs out. Made from the session as it stands when the title bar is built.
class UserMenu final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMenuOffset = 48;
    static constexpr const char *kSwitchValue = "switch";
    static constexpr const char *kAccountValue = "account";
    static constexpr const char *kLogoutValue = "logout";

    explicit UserMenu(Session session, QWidget *parent = nullptr);

    // The avatar's letter: the name's first whole character, "?" for an empty name.
    static QString initialOf(const QString &name);
    // Where the menu of `menuWidth` opens, in global coordinates, for a chip at `chip` in a
    // window at `window`: kMenuOffset below the chip's top, from the chip's start edge, moved
    // back inside the window when it would hang off it. Right to left, x is the menu's right
    // edge, as QMenu::popup takes it.
    static QPoint menuPosition(const QRect &chip, const QRect &window, int menuWidth, bool rtl);

    // The menu as it opens now; the caller owns it. Each entry's data is its value.
    QMenu *buildMenu();
    // Runs the entry with `value` (a branch id, or one of the texts above).
    void choose(const QVariant &value);
    bool showsBranchHint() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Presses and double clicks are the control's own: the title bar under it would start a
    // window move or toggle maximise.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Session m_session;
};

// Moves the session to `branchId`, then passes through the switching page back to the
// location the user was at, so that every section is built anew for the branch.
QCoro::Task<void> switchBranchAndRebuild(QWidget *context, qint64 branchId);
