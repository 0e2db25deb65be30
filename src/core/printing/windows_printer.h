#pragma once

#include "core/errors/app_exception.h"
#include "core/printing/raw_spooler.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

// Raw jobs to a printer of the print queue (receipt printers installed in Windows, label
// printers, the drawer kick in the system mode).
namespace WindowsPrinter {

// Every raw job carries this document name in the queue.
inline constexpr const char *kDocumentName = "Tavlino";

// The first rule of the printer's status that forbids a job, in the order they are checked.
std::optional<AppError> statusFailure(const SpoolerStatus &status);

// Runs one job on the calling thread: open, check the status, write the bytes as one raw
// document. Throws AppException (printerNotFound, the status failures, printerRefused), each
// with the printer name as detail. Gives the queue's job number where the queue has one.
std::optional<int> spoolRawJob(RawSpooler &spooler, const QString &printerName, const QByteArray &bytes);

} // namespace WindowsPrinter

// Sends the bytes as a raw job on a background worker, so the interface never waits on the
// spooler; the worker's failure reaches the caller as the same AppException.
QCoro::Task<std::optional<int>> sendToWindowsPrinter(std::shared_ptr<RawSpooler> spooler, QString printerName, QByteArray bytes);
