/*
 * Drives the real Bluetooth link, and then the printer service above it, on a machine without an
 * adapter. The link must answer with empty or false results, while the service must turn the same
 * condition into an AppException.
 */
#include "core/errors/app_exception.h"
#include "core/modules/modules.h"
#include "core/modules/printers_module.h"
#include "core/printing/printer_service.h"
#include "core/storage/local_db.h"
#include "support/await_task.h"

#include <QBluetoothLocalDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::await;

// Without an adapter (as on this build machine) every step fails at once and cleanly: no
// device listed, no connection, no write, and the printer service says Bluetooth is off.
TEST(QtBluetoothPrinting, WithoutAnAdapterNothingConnects)
{
    // A default-constructed QBluetoothLocalDevice stands for the default adapter and is invalid
    // where there is none.
    if (QBluetoothLocalDevice().isValid())
        GTEST_SKIP() << "this machine has a Bluetooth adapter; the check needs one without";
    const std::unique_ptr<BluetoothPrinting> link = Modules::printers().bluetooth(
        {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)});
    BluetoothPrinting &bluetooth = *link;
    EXPECT_TRUE(await(bluetooth.pairedDevices()).isEmpty());
    EXPECT_FALSE(await(bluetooth.connect(QStringLiteral("00:11:22:33:44:55"))));
    // A malformed address gets the same false as a well-formed one, not an exception.
    EXPECT_FALSE(await(bluetooth.connect(QStringLiteral("not an address"))));
    EXPECT_EQ(await(bluetooth.connectedAddress()), std::nullopt);
    EXPECT_FALSE(await(bluetooth.write("\x1b@")));
    // Disconnecting with nothing connected must still finish without throwing.
    await(bluetooth.disconnect());

    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    PrinterService service(*db);
    PrintSettings settings;
    settings.mode = PrinterMode::bluetooth;
    settings.address = QStringLiteral("00:11:22:33:44:55");
    try {
        await(service.sendRaw(settings, PrinterService::drawerKick(0)));
        // Reached only when sendRaw returns normally, which would mean the missing adapter went
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const AppException &e) {
        EXPECT_EQ(e.kind(), AppError::bluetoothOff);
    }
}

} // namespace
