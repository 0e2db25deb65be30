#pragma once

#include "core/errors/platform_errors.h"
#include "core/platform/still_wanted.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

// A printer of the operating system, as the printing plug-in reports it.
struct SystemPrinter
{
    // The printer's name; its address when it has none.
    QString name;
    bool isDefault = false;

    bool operator==(const SystemPrinter &) const = default;
};

// The printing plug-in: the system's printers, its print dialog and direct printing of a PDF.
// It draws nothing itself: the dialog and the rasterising belong to the implementation.
class Printing
{
public:
    virtual ~Printing() = default;

    // Every printer the system knows, virtual ones included.
    virtual QCoro::Task<QList<SystemPrinter>> printers() = 0;
    // Lets the user choose a printer for the document; completes when the dialog is closed,
    // printed or not. Nothing is printed when `stillWanted` says no once the dialog closes.
    virtual QCoro::Task<void> showPrintDialog(QByteArray pdf, QString jobName, StillWanted stillWanted) = 0;
    // Prints the document on the named printer, each page at its own size and without margins:
    // a receipt stays as wide as its paper, an A4 page stays A4.
    virtual QCoro::Task<void> printPdf(QString printerName, QByteArray pdf, QString jobName) = 0;
};

// For builds without a printing plug-in: the system has no printers, so documents are saved
// as files instead.
class NoPrinting final : public Printing
{
public:
    QCoro::Task<QList<SystemPrinter>> printers() override { co_return {}; }
    QCoro::Task<void> showPrintDialog(QByteArray, QString, StillWanted) override { co_return; }
    QCoro::Task<void> printPdf(QString printerName, QByteArray, QString) override
    {
        throw PlatformChannelError(QStringLiteral("NoPrinting"), QStringLiteral("no printer \"%1\" in this build").arg(printerName));
        co_return;
    }
};
