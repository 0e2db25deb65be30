#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class EmptyState;
class PageScaffold;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;
class SyncCenterPageState;
class SyncCubit;
class SyncService;
struct SyncStatus;

// Whether the device is online, when it last synced, and every record still waiting in the
// outbox, with "Sync now" and a way to drop a record the service refused.
class SyncCenterPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 820;
    static constexpr int kStatusIconPx = 36;
    static constexpr int kEmptyHeight = 240;

    SyncCenterPage(SyncService &service, SyncCubit &sync, QWidget *parent = nullptr);

    SyncCenterPageState *state() const { return m_state; }
    QPushButton *syncButton() const { return m_syncButton; }
    QLabel *statusTitle() const { return m_statusTitle; }
    QLabel *statusSubtitle() const { return m_statusSubtitle; }
    // The one the status shows now: a cloud with a tick or a crossed-out cloud.
    char16_t statusIcon() const { return m_statusGlyph; }
    // One card per outbox record, oldest first; none while the outbox is empty.
    QList<QWidget *> rowCards() const;
    EmptyState *emptyView() const { return m_empty; }

private:
    void renderStatus(const SyncStatus &status);
    void renderRows();
    QWidget *rowCard(const QString &uuid, const json::object &record);
    QCoro::Task<> discard(QString uuid);

    SyncCenterPageState *m_state;
    PageScaffold *m_frame = nullptr;
    QPointer<SyncCubit> m_sync;
    QLabel *m_statusIcon;
    QLabel *m_statusTitle;
    QLabel *m_statusSubtitle;
    QPushButton *m_syncButton;
    Spinner *m_syncSpinner;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_rows = nullptr;
    EmptyState *m_empty = nullptr;
    char16_t m_statusGlyph = 0;
};
