#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

// Failures of the device side (printers, drawer) and of the session's store checks.
enum class AppError {
    printerNotSelected,
    printerNotFound,
    printerRefused,
    printerUnreachable,
    bluetoothOff,
    drawerNotSet,
    printerOffline,
    printerPaperOut,
    printerJammed,
    unsyncedSales,
    // No print service answers on this machine (CUPS is not running), so a raw job went nowhere.
    printServiceMissing,
    // Work sent for one store whose answer came after the device was handed to another: it was
    // kept nowhere on the device.
    storeChanged,
};

// The kind's name as written in code ("printerNotFound"); failure texts and logs key on it.
QString appErrorName(AppError kind);

class AppException : public std::exception
{
public:
    explicit AppException(AppError kind, std::optional<QString> detail = std::nullopt);

    AppError kind() const { return m_kind; }
    // A printer name or address, or the number of unsent sales.
    const std::optional<QString> &detail() const { return m_detail; }

    // "AppException(printerNotFound: Kitchen)": a raw spooler job reports its failure as
    // this text from a worker, and readers look for "AppException" in it.
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    AppError m_kind;
    std::optional<QString> m_detail;
    std::string m_what;
};
