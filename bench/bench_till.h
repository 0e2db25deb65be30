#pragma once

#include "core/services/app_services.h"
#include "core/storage/local_db.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class PosPage;
class SecureStore;
class SessionCubit;

// The whole till in a window of its own over a database of its own, as the benchmarks of the
// till drive it: 100,000 cached products (ids 1 on, barcode 6220000000000 + id, a million in
// stock in warehouse 1) unless it is made empty, as on a new device.
namespace BenchTill {

inline constexpr int kProducts = 100000;
inline constexpr int kCategories = 40;
inline constexpr qint64 kWarehouse = 1;

struct Options
{
    LocalDb::Writes writes = LocalDb::Writes::offThread;
    bool stocked = true;
    // Nothing listens on port 9: every call fails at once, as with the line down.
    QString origin = QStringLiteral("http://127.0.0.1:9");
    QByteArray token = {};
};

struct Till
{
    Till();
    // Writes what is still on its way before the folder goes.
    ~Till();

    QTemporaryDir dir;
    AppServices services;
    std::unique_ptr<SecureStore> secure;
    std::unique_ptr<SessionCubit> session;
    std::unique_ptr<QWidget> window;
    PosPage *page = nullptr;
};

std::unique_ptr<Till> make(const Options &options = {});

// Hands `field` one key as the window system does, stamped `at` ms; "\r" is Enter.
void typeScannerKey(QWidget *field, QChar c, ulong at);

} // namespace BenchTill
