#include "core/widgets/print/print_actions.h"

#include "core/auth/session.h"
#include "core/errors/friendly_error.h"
#include "core/errors/print_errors.h"
#include "core/errors/uncaught.h"
#include "core/files/file_output.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/arabic_check.h"
#include "core/platform/file_selector.h"
#include "core/platform/url_launcher.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/printer_service.h"
#include "core/printing/sticker_fit.h"
#include "core/printing/templates/invoice_a4.h"
#include "core/printing/templates/receipt_pdf.h"
#include "core/services/app_services.h"
#include "core/theme/app_icons.h"
#include "core/utils/clock.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "core/widgets/print/texts.h"

#include <QDebug>
#include <QFileInfo>

#include <stdexcept>

namespace {

AppServices &servicesOf(const QWidget *context)
{
    AppScope *scope = context ? scopeOf(context) : nullptr;
    if (!scope || !scope->services())
        throw std::logic_error("a print action was asked outside the application's screens");
    return *scope->services();
}

// A desktop has no share sheet: the document is offered through the save dialog under its
// name. Completes with none, so a shared document shows no toast.
QCoro::Task<std::optional<QString>> offer(FileSelector &files, QString fileName, QByteArray pdf, StillWanted stillWanted)
{
    FileKind kind{QStringLiteral("PDF"), QStringList{QStringLiteral("*.pdf")}};
    co_await saveThroughDialog(files, fileName, std::move(kind), pdf, std::move(stillWanted));
    co_return std::nullopt;
}

// What every job needs, taken while the screen is there: a job runs on after it is gone. A
// print or save dialog it opens answers for the session the job began under, or not at all.
struct JobContext
{
    AppServices *services;
    Session session;
    const AppLocalizations *texts;
    StillWanted stillWanted;

    PrintJobOptions options() const { return {.stillWanted = stillWanted}; }
};

JobContext contextOf(const QPointer<QWidget> &context)
{
    return {&servicesOf(context), sessionOf(context), &l10nOf(context), sessionStillStands(context)};
}

} // namespace

PrinterServiceAccess::PrinterServiceAccess(QWidget *context) : m_context(context) {}

AppServices &PrinterServiceAccess::services() const { return servicesOf(m_context); }

PrinterService &PrinterServiceAccess::service() const { return *services().printer; }

QCoro::Task<void> PrinterServiceAccess::run(Job job) const
{
    // Copied before the first wait: the caller's access may be a temporary gone by then.
    const PrinterServiceAccess self = *this;
    const QPointer<QWidget> context = m_context;
    std::optional<QString> saved;
    std::exception_ptr failure;
    try {
        saved = co_await job();
    } catch (...) {
        failure = std::current_exception();
    }
    // A closed page or dialog is hidden first and deleted later, from the event loop: a job
    // that ends in between finds it still alive, but it is no longer there to speak for.
    if (Layers::isClosed(context))
        co_return;
    const WidgetsPrintTexts words(l10nOf(context));
    if (failure) {
        // The failure's own text only: nothing of the document or the session goes to the log.
        qDebug().noquote() << QStringLiteral("Print failed: ") + errorText(failure);
        const PrinterServiceAccess again = self;
        toast(context, friendlyError(l10nOf(context), failure),
              {ToastAction(words.printTryAgain(), [again, job] { Uncaught::detach(again.run(job)); }, AppIcons::refresh)},
              true);
        co_return;
    }
    if (!saved)
        co_return;
    std::shared_ptr<UrlLauncher> launcher;
    try {
        launcher = self.services().urlLauncher;
    } catch (const std::logic_error &) {
    }
    const QString path = *saved;
    QList<ToastAction> actions;
    if (launcher)
        actions << ToastAction(words.printOpenFile(), [launcher, path] { launcher->openFile(path); }, AppIcons::openInNew);
    toast(context, words.printSavedPdf(QFileInfo(path).fileName()), actions);
}

PrintActions::PrintActions(QWidget *context) : m_context(context), m_access(context) {}

// Each job is a coroutine of its own over copies of its inputs, so "Try again" runs it anew
// from them; the callable handed to `run` only makes that call.
namespace {

QCoro::Task<std::optional<QString>> a4Job(QPointer<QWidget> context, QString title, A4Section section, bool share)
{
    const JobContext job = contextOf(context);
    const PdfBrand brand = co_await PdfBrand::of(job.session);
    const QByteArray pdf = buildA4Pdf(brand, *job.texts, section, title);
    if (share)
        co_return co_await offer(*job.services->files, title + QStringLiteral(".pdf"), pdf, job.stillWanted);
    co_return co_await job.services->printer->printPdf(pdf, title, false, job.options());
}

QCoro::Task<std::optional<QString>> invoiceJob(QPointer<QWidget> context, json::object invoice, bool forceA4)
{
    const JobContext job = contextOf(context);
    PrinterService &printer = *job.services->printer;
    const PrintSettings settings = co_await printer.settings();
    const PdfBrand brand = co_await PdfBrand::of(job.session);
    const InvoicePrintData data(invoice, job.services->clock.get());
    const bool a4 = forceA4 || settings.paper == PaperSize::a4;
    ReceiptPdfOptions margins;
    margins.leftMm = settings.leftMm;
    const QByteArray pdf = a4 ? buildInvoiceA4(brand, data, *job.texts)
                              : buildReceiptPdf(brand, data, *job.texts, settings.printWidthMm(), margins);
    co_return co_await printer.printPdf(pdf, data.documentName(), !a4, job.options());
}

QCoro::Task<std::optional<QString>> shareJob(QPointer<QWidget> context, json::object invoice)
{
    const JobContext job = contextOf(context);
    const PdfBrand brand = co_await PdfBrand::of(job.session);
    const InvoicePrintData data(invoice, job.services->clock.get());
    const QByteArray pdf = buildInvoiceA4(brand, data, *job.texts);
    co_return co_await offer(*job.services->files, data.documentName() + QStringLiteral(".pdf"), pdf, job.stillWanted);
}

QCoro::Task<std::optional<QString>> labelsJob(QPointer<QWidget> context, std::vector<LabelItem> items,
                                              std::optional<LabelSettings> settings)
{
    const JobContext job = contextOf(context);
    PrinterService &printer = *job.services->printer;
    LabelSettings labels;
    if (settings)
        labels = *settings;
    else
        labels = co_await printer.labelSettings();
    const PrintSettings receipt = co_await printer.settings();
    const StickerFit::Path path = StickerFit::pathOf(labels, receipt);
    // Refused here for every caller: the sticker dialog names such stickers before it prints,
    // stickers printed at once and the test sticker are stopped only here.
    if (StickerFit::Report fit = StickerFit::check(items, path.settings, path.leftMm); !fit.allFit())
        throw StickerFitError(std::move(fit));
    const PdfBrand brand = co_await PdfBrand::of(job.session);
    const QByteArray pdf
        = buildLabelsPdf(brand, items, WidgetsPrintTexts(*job.texts).printCurrency(), path.settings, path.leftMm);
    if (path.direct) {
        co_await printer.printLabelsDirect(pdf, path.settings);
        co_return std::nullopt;
    }
    PrintJobOptions once = job.options();
    once.copies = 1;
    once.printer = path.settings.printerName;
    co_return co_await printer.printPdf(pdf, QStringLiteral("labels"), false, once);
}

QCoro::Task<std::optional<QString>> calibrationJob(QPointer<QWidget> context, LabelSettings settings)
{
    co_await servicesOf(context).printer->calibrateLabels(settings);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> badgeJob(QPointer<QWidget> context, QString code, std::optional<QString> jobTitle,
                                             QString name)
{
    const JobContext job = contextOf(context);
    const PdfBrand brand = co_await PdfBrand::of(job.session);
    const QByteArray pdf = buildBadgePdf(brand, code, jobTitle, name);
    co_return co_await job.services->printer->printPdf(pdf, QStringLiteral("badge"), false, job.options());
}

} // namespace

QCoro::Task<void> PrintActions::printA4(QString title, A4Section section, bool share) const
{
    PrinterServiceAccess::Job job = [context = m_context, title, section, share] {
        return a4Job(context, title, section, share);
    };
    co_await m_access.run(std::move(job));
}

QCoro::Task<void> PrintActions::printInvoice(json::object invoice, bool forceA4) const
{
    PrinterServiceAccess::Job job = [context = m_context, invoice, forceA4] {
        return invoiceJob(context, invoice, forceA4);
    };
    co_await m_access.run(std::move(job));
}

QCoro::Task<void> PrintActions::shareInvoice(json::object invoice) const
{
    PrinterServiceAccess::Job job = [context = m_context, invoice] { return shareJob(context, invoice); };
    co_await m_access.run(std::move(job));
}

QCoro::Task<void> PrintActions::printLabels(std::vector<LabelItem> items, std::optional<LabelSettings> settings) const
{
    PrinterServiceAccess::Job job = [context = m_context, items, settings] {
        return labelsJob(context, items, settings);
    };
    co_await m_access.run(std::move(job));
}

QCoro::Task<void> PrintActions::calibrateLabels(LabelSettings settings) const
{
    PrinterServiceAccess::Job job = [context = m_context, settings] { return calibrationJob(context, settings); };
    co_await m_access.run(std::move(job));
}

QCoro::Task<void> PrintActions::printBadge(QString code, std::optional<QString> jobTitle, QString name) const
{
    PrinterServiceAccess::Job job = [context = m_context, code, jobTitle, name] {
        return badgeJob(context, code, jobTitle, name);
    };
    co_await m_access.run(std::move(job));
}
