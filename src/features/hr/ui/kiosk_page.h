#pragma once

#include "core/storage/local_db.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class ApiClient;
class Clock;
class ClockTimer;
class DeskTopBar;
class HardwareScannerListener;
class QLabel;
class QFrame;
class SyncCubit;
class SyncService;

// The attendance terminal: a badge scanned with a keyboard scanner punches the employee in or
// out at the service; without a network the punch is matched against the synced employees and
// kept in the outbox. A scan that went out and got no answer is kept only once the service
// shows it holds no punch that it did not hold before the scan.
class KioskPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinBadgeLength = 10;

    KioskPage(ApiClient &client, LocalDb &db, SyncService &sync, SyncCubit *syncCubit, Clock &clock,
              QWidget *parent = nullptr);
    ~KioskPage() override;

    void scan(const QString &badge);
    // The last result; none before the first scan.
    const std::optional<QString> &message() const { return m_message; }
    bool ok() const { return m_ok; }
    QString clockText() const;

private:
    // One scan, from the read of the employee's day to the result shown.
    QCoro::Task<void> punch(QString badge, QDateTime scannedAt);
    void show(const QString &text, bool ok);
    void render();
    void tick();
    // The employee the badge names among the synced employees.
    std::optional<StoredRecord<qint64>> localEmployee(const QString &badge) const;
    void offline(const QString &badge, const QDateTime &scannedAt);
    void queue(const StoredRecord<qint64> &employee, const QDateTime &scannedAt);
    // The service recorded the punch: the name and the time, in green.
    void greet(const QString &name);

    ApiClient &m_client;
    LocalDb &m_db;
    SyncService &m_sync;
    QPointer<SyncCubit> m_syncCubit;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    HardwareScannerListener *m_scanner = nullptr;
    DeskTopBar *m_bar = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_clockLabel = nullptr;
    QFrame *m_box = nullptr;
    QLabel *m_result = nullptr;
    std::optional<QString> m_message;
    bool m_ok = true;
};
