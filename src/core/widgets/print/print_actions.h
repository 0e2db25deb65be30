#pragma once

#include "core/printing/label_settings.h"
#include "core/printing/templates/a4_report.h"
#include "core/printing/templates/label_pdf.h"
#include "core/utils/json.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class AppServices;
class PrinterService;
class QWidget;

// Runs print jobs for a screen and tells the user how they went: the saved file when no
// printer took the document, the failure with a way to try again, nothing when it printed.
// It holds the screen weakly: a screen closed while its job ran hears nothing.
class PrinterServiceAccess
{
public:
    // Completes with the path of a PDF saved in place of printing, or none.
    using Job = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit PrinterServiceAccess(QWidget *context);

    // The services of the screen's application. Throw std::logic_error for a widget outside
    // the application's tree.
    PrinterService &service() const;
    AppServices &services() const;

    // Never throws: every failure of the job becomes an error toast with "Try again", which
    // runs the whole job again.
    QCoro::Task<void> run(Job job) const;

private:
    QPointer<QWidget> m_context;
};

// What screens print, each action bound to the screen that asks. None of them throws.
class PrintActions
{
public:
    explicit PrintActions(QWidget *context);

    // An A4 document; with `share` it is offered as a file named after the title instead.
    QCoro::Task<void> printA4(QString title, A4Section section, bool share = false) const;
    // A receipt, or an A4 invoice when asked or when the device's paper is A4.
    QCoro::Task<void> printInvoice(json::object invoice, bool forceA4 = false) const;
    // The A4 invoice offered as a file, "invoice-<number>.pdf".
    QCoro::Task<void> shareInvoice(json::object invoice) const;
    // Stickers, straight to a label printer or through the system's driver; `settings` none
    // takes the stored ones.
    QCoro::Task<void> printLabels(std::vector<LabelItem> items, std::optional<LabelSettings> settings = {}) const;
    QCoro::Task<void> calibrateLabels(LabelSettings settings) const;
    QCoro::Task<void> printBadge(QString code, std::optional<QString> jobTitle, QString name) const;

private:
    QPointer<QWidget> m_context;
    PrinterServiceAccess m_access;
};
