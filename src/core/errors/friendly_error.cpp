/*
 * Turns a caught failure into the sentence a user reads, or into a line for the log. The failure
 * is rethrown so that the catch clauses can pick by type, and the texts come from the localisation
 * passed in. A device failure is then chosen by its kind, and a sticker failure is spelled out
 * line by line from its report. The log form takes the same exception pointer but uses no
 * localisation.
 */
#include "core/errors/friendly_error.h"

#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"
#include "core/errors/platform_errors.h"
#include "core/errors/print_errors.h"
#include "core/errors/texts.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/bidi.h"
#include "core/modules/modules.h"
#include "core/storage/local_db.h"
#include "core/utils/json.h"

#include <filesystem>

namespace {

// Must match the prefix that AppException::toString() writes, since a worker's failure is
// recognised by this text alone.
constexpr auto kAppExceptionMarker = "AppException";
// Plug-ins name a refused right in their codes as "permission" or "Permission".
constexpr auto kPermissionMarker = "ermission";

// An absent detail becomes an empty string, so the texts that take a name are still built, just
// without one.
QString appErrorText(const AppLocalizations &l10n, const AppException &error)
{
    const ErrorsTexts texts(l10n);
    const QString detail = error.detail().value_or(QString());
    switch (error.kind()) {
    case AppError::printerNotSelected: return texts.errorPrinterNotSelected();
    case AppError::printerNotFound: return texts.errorPrinterNotFound(detail);
    case AppError::printerRefused: return texts.errorPrinterRefused(detail);
    case AppError::printerUnreachable: return texts.errorPrinterUnreachable();
    case AppError::bluetoothOff: return texts.errorBluetoothOff();
    case AppError::drawerNotSet: return texts.errorDrawerNotSet();
    case AppError::printerOffline: return texts.errorPrinterOffline(detail);
    case AppError::printerPaperOut: return texts.errorPrinterPaperOut(detail);
    case AppError::printerJammed: return texts.errorPrinterJammed(detail);
    case AppError::unsyncedSales: return texts.errorUnsyncedSales(detail);
    case AppError::storeChanged: return texts.errorStoreChanged();
    case AppError::printServiceMissing: return texts.errorPrintServiceMissing(detail);
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return texts.errorGeneral();
}

// A long request names a few of its stickers and counts the rest.
constexpr int kNamedMisfits = 5;

// Rethrows the pointer and lets the first matching clause decide, so a derived type that needs its
// own text must be caught before its base. Subtypes without a clause share their base's text: a
// missing file reads as a file error, a bad archive as a format error. A type with no clause at
// all, such as ReceiptWidthError, ends in the general text.
QString classify(const AppLocalizations &l10n, std::exception_ptr error)
{
    const ErrorsTexts texts(l10n);
    if (!error)
        return texts.errorGeneral();
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // Being offline and being unsure both carry status 0, so only the flag tells the user that
        // a write may already have been saved.
        if (e.statusCode() == 0)
            return e.outcomeUnknown() ? texts.errorNotSureSaved() : texts.errorOffline();
        // Has to come before the message is returned: this failure's message is a fixed English
        // text made on the device, not one from the server.
        if (e.isUnreadableReply())
            return texts.errorUnreadableReply();
        // For 422 the first field's text says more than the overall message; if there is none,
        // control falls through to that message.
        if (e.statusCode() == 422) {
            if (std::optional<QString> first = e.firstError())
                return *first;
        }
        // The client asked the server to write its messages in the interface language.
        return e.message();
    } catch (const AppException &e) {
        return appErrorText(l10n, e);
    } catch (const LocalDbError &e) {
        // The folder is a path in the computer's own direction, inside a line of either script.
        const QString folder = Bidi::isolatedLtr(e.folder());
        switch (e.kind()) {
        case LocalDbError::Kind::readOnly: return texts.errorDbReadOnly(folder);
        case LocalDbError::Kind::full: return texts.errorDbFull(folder);
        case LocalDbError::Kind::locked: return texts.errorDbLocked(folder);
        // Leaves the switch for the general text below, which names no folder.
        case LocalDbError::Kind::other: break;
        }
        return texts.errorGeneral();
    } catch (const PageTooLongError &) {
        return texts.errorPageTooLong();
    } catch (const StickerFitError &e) {
        return stickerFitText(l10n, e.report());
    } catch (const ModuleMissingError &e) {
        return texts.errorModuleMissing(e.module());
    } catch (const WorkerError &e) {
        // The worker's text may name a printer, but only the type survived the thread
        // boundary reliably; the refused text is shown without a name.
        if (e.workerText().contains(QLatin1String(kAppExceptionMarker)))
            return texts.errorPrinterRefused(QString());
        return texts.errorGeneral();
    } catch (const SocketError &) {
        return texts.errorPrinterUnreachable();
    } catch (const HttpProtocolError &) {
        return texts.errorPrinterUnreachable();
    } catch (const TimeoutError &) {
        return texts.errorTimeout();
    } catch (const FileSystemError &) {
        return texts.errorFile();
    } catch (const std::filesystem::filesystem_error &) {
        return texts.errorFile();
    } catch (const DataFormatError &) {
        return texts.errorFormat();
    } catch (const Json::FormatError &) {
        return texts.errorFormat();
    } catch (const PlatformChannelError &e) {
        // The marker lacks its first letter so that one case-sensitive search finds both
        // spellings, as in "PermissionDenied".
        if (e.code().contains(QLatin1String(kPermissionMarker)))
            return texts.errorPermission();
        return texts.errorGeneral();
    } catch (...) {
        return texts.errorGeneral();
    }
}

} // namespace

QString friendlyError(const AppLocalizations &l10n, std::exception_ptr error)
{
    // The outer try covers failures thrown while a text is being built inside a catch clause of
    // classify(), which that function's own clauses cannot catch.
    try {
        return classify(l10n, std::move(error));
    } catch (...) {
        // Building a text can only fail for lack of memory; a screen still needs a sentence.
        return ErrorsTexts(l10n).errorGeneral();
    }
}

// Builds one line for the size asked for, up to five stickers with their codes, a count of the
// rest, and a closing line with the larger size or the news that none fits. Names and codes are
// isolated separately so that a right-to-left name does not reorder the digits beside it.
QString stickerFitText(const AppLocalizations &l10n, const StickerFit::Report &report)
{
    const ErrorsTexts texts(l10n);
    // Width first, as the sticker sizes are written, whichever way the line runs.
    const auto size = [](const StickerSize &s) {
        return Bidi::isolatedLtr(QStringLiteral("%1×%2").arg(s.widthMm).arg(s.heightMm));
    };
    QStringList lines{texts.errorStickerTooNarrow(size(report.size))};
    const int count = int(report.misfits.size());
    for (int i = 0; i < count && i < kNamedMisfits; ++i) {
        const StickerFit::Misfit &misfit = report.misfits[std::size_t(i)];
        lines << QStringLiteral("• ") + Bidi::isolated(misfit.name) + QStringLiteral(": ") + Bidi::isolatedLtr(misfit.barcode);
    }
    // With 8 misfits, five are named and this line counts the other 3; with exactly 5 it is left
    // out.
    if (count > kNamedMisfits)
        lines << QStringLiteral("• ") + texts.errorStickerMore(count - kNamedMisfits);
    lines << (report.larger ? texts.errorStickerLarger(size(*report.larger)) : texts.errorStickerNoSize());
    return lines.join(QLatin1Char('\n'));
}

// ApiException has its own clause ahead of std::exception because its what() holds the message
// without the status code.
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
        // The exception classes here fill what() through toStdString(), which writes UTF-8, so it
        // is read back the same way.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
