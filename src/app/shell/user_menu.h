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
    // The menu keeps this far from the window's sides, so its border and corners show whole.
    static constexpr int kWindowGap = 8;
    // The space before the chip on the start side; the unfold hint and its gap after the branch.
    static constexpr int kOuterGap = 6;
    static constexpr int kHintGap = 2;
    static constexpr int kHintIcon = 13;
    static constexpr const char *kSwitchValue = "switch";
    static constexpr const char *kAccountValue = "account";
    static constexpr const char *kLogoutValue = "logout";

    explicit UserMenu(Session session, QWidget *parent = nullptr);

    // The avatar's letter: the name's first whole character, "?" for an empty name.
    static QString initialOf(const QString &name);
    // The top-left corner, in global coordinates, of a menu of size `menu` opened from a chip at
    // `chip` in a window at `window`: kMenuOffset below the chip's top, from the chip's start
    // edge, moved back inside the window (kWindowGap from its sides) when it would hang off it.
    static QPoint menuPosition(const QRect &chip, const QRect &window, QSize menu, bool rtl);

    // The menu as it opens now; the caller owns it. Each entry's data is its value.
    QMenu *buildMenu();
    // Builds the menu and opens it under the chip, as a click does; it deletes itself on close.
    QMenu *openMenu();
    // Runs the entry with `value` (a branch id, or one of the texts above).
    void choose(const QVariant &value);
    bool showsBranchHint() const;

    // Where the chip's parts are drawn, in the chip's own coordinates, for its direction.
    struct ChipLayout
    {
        QRectF chip;
        QRectF avatar;
        QRectF name;
        QRectF branch;
        QRectF hint; // null without the branch hint
        QString nameText;   // the user name as it fits
        QString branchText; // the branch name as it fits
    };
    ChipLayout chipLayout() const;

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
