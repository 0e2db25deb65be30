#pragma once

#include "core/sync/sync_cubit.h"

#include <QColor>
#include <QString>
#include <QWidget>

class AppLocalizations;
class QTimer;

// The sync state as the title bar shows it.
struct SyncDotLook
{
    QColor color;
    QString text;
    bool spinner = false;
};

// The small status pill of the title bar: online, offline or how much waits, with a spinner
// while a sync runs. A tap opens the sync centre; it never starts a sync itself.
class SyncDot final : public QWidget
{
    Q_OBJECT
public:
    // Follows `sync`; none keeps the status it is given.
    explicit SyncDot(SyncCubit *sync, QWidget *parent = nullptr);

    // Rejected operations do not change the dot: the banner tells of them.
    static SyncDotLook lookFor(const SyncStatus &status, const AppLocalizations &l10n);

    void setStatus(const SyncStatus &status);
    const SyncStatus &status() const { return m_status; }
    SyncDotLook look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Presses and double clicks are the control's own: the title bar under it would start a
    // window move or toggle maximise.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    SyncStatus m_status;
    QTimer *m_spin;
    int m_angle = 0;
};

// The waiting-operations text both indicators use.
QString syncWaitingText(qint64 pending, const AppLocalizations &l10n);
