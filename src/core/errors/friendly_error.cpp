#include "core/errors/friendly_error.h"

#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"
#include "core/errors/platform_errors.h"
#include "core/errors/print_errors.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/json.h"

#include <filesystem>

namespace {

constexpr auto kAppExceptionMarker = "AppException";
// Plug-ins name a refused right in their codes as "permission" or "Permission".
constexpr auto kPermissionMarker = "ermission";

QString appErrorText(const AppLocalizations &l10n, const AppException &error)
{
    const QString detail = error.detail().value_or(QString());
    switch (error.kind()) {
    case AppError::printerNotSelected: return l10n.errorPrinterNotSelected();
    case AppError::printerNotFound: return l10n.errorPrinterNotFound(detail);
    case AppError::printerRefused: return l10n.errorPrinterRefused(detail);
    case AppError::printerUnreachable: return l10n.errorPrinterUnreachable();
    case AppError::bluetoothOff: return l10n.errorBluetoothOff();
    case AppError::drawerNotSet: return l10n.errorDrawerNotSet();
    case AppError::printerOffline: return l10n.errorPrinterOffline(detail);
    case AppError::printerPaperOut: return l10n.errorPrinterPaperOut(detail);
    case AppError::printerJammed: return l10n.errorPrinterJammed(detail);
    case AppError::unsyncedSales: return l10n.errorUnsyncedSales(detail);
    }
    return l10n.errorGeneral();
}

QString classify(const AppLocalizations &l10n, std::exception_ptr error)
{
    if (!error)
        return l10n.errorGeneral();
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (e.statusCode() == 0)
            return l10n.errorOffline();
        if (e.statusCode() == 422) {
            if (std::optional<QString> first = e.firstError())
                return *first;
        }
        // The client asked the server to write its messages in the interface language.
        return e.message();
    } catch (const AppException &e) {
        return appErrorText(l10n, e);
    } catch (const PageTooLongError &) {
        return l10n.errorPageTooLong();
    } catch (const WorkerError &e) {
        // The worker's text may name a printer, but only the type survived the thread
        // boundary reliably; the refused text is shown without a name.
        if (e.workerText().contains(QLatin1String(kAppExceptionMarker)))
            return l10n.errorPrinterRefused(QString());
        return l10n.errorGeneral();
    } catch (const SocketError &) {
        return l10n.errorPrinterUnreachable();
    } catch (const HttpProtocolError &) {
        return l10n.errorPrinterUnreachable();
    } catch (const TimeoutError &) {
        return l10n.errorTimeout();
    } catch (const FileSystemError &) {
        return l10n.errorFile();
    } catch (const std::filesystem::filesystem_error &) {
        return l10n.errorFile();
    } catch (const DataFormatError &) {
        return l10n.errorFormat();
    } catch (const Json::FormatError &) {
        return l10n.errorFormat();
    } catch (const PlatformChannelError &e) {
        if (e.code().contains(QLatin1String(kPermissionMarker)))
            return l10n.errorPermission();
        return l10n.errorGeneral();
    } catch (...) {
        return l10n.errorGeneral();
    }
}

} // namespace

QString friendlyError(const AppLocalizations &l10n, std::exception_ptr error)
{
    try {
        return classify(l10n, std::move(error));
    } catch (...) {
        // Building a text can only fail for lack of memory; a screen still needs a sentence.
        return l10n.errorGeneral();
    }
}

QString errorText(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return QStringLiteral("ApiException(%1): %2").arg(e.statusCode()).arg(e.message());
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
