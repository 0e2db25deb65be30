/*
 * Gives device and store failures a stable text form. The constructor builds that text once
 * through toString(), which takes the kind's name from the switch and adds the detail if there is
 * one, so what() only hands out a stored string.
 */
#include "core/errors/app_exception.h"

QString appErrorName(AppError kind)
{
    // Without a default case, compilers can warn when a new kind has no name here.
    switch (kind) {
    case AppError::printerNotSelected: return QStringLiteral("printerNotSelected");
    case AppError::printerNotFound: return QStringLiteral("printerNotFound");
    case AppError::printerRefused: return QStringLiteral("printerRefused");
    case AppError::printerUnreachable: return QStringLiteral("printerUnreachable");
    case AppError::bluetoothOff: return QStringLiteral("bluetoothOff");
    case AppError::drawerNotSet: return QStringLiteral("drawerNotSet");
    case AppError::printerOffline: return QStringLiteral("printerOffline");
    case AppError::printerPaperOut: return QStringLiteral("printerPaperOut");
    case AppError::printerJammed: return QStringLiteral("printerJammed");
    case AppError::unsyncedSales: return QStringLiteral("unsyncedSales");
    case AppError::storeChanged: return QStringLiteral("storeChanged");
    case AppError::printServiceMissing: return QStringLiteral("printServiceMissing");
    }
    return QStringLiteral("unknown");
}

// Calling toString() here is sound because m_kind and m_detail are declared, and so initialised,
// before m_what.
AppException::AppException(AppError kind, std::optional<QString> detail)
    : m_kind(kind), m_detail(std::move(detail)), m_what(toString().toStdString())
{
}

QString AppException::toString() const
{
    QString text = QStringLiteral("AppException(") + appErrorName(m_kind);
    if (m_detail)
        text += QStringLiteral(": ") + *m_detail;
    return text + QLatin1Char(')');
}
