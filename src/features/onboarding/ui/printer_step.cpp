/*
 * Sets up this device's receipt printer and paper together with the store's receipt design. Once a
 * scope is found, `attach` builds the controls and starts two reads in order: the device's
 * settings, then the system's printers. Both results go into members, and `showChoices` copies
 * these to the controls, so a rebuild for another language loses nothing. Every route to storing
 * passes through `save`, which writes the device's part first and the store's part second; "Next"
 * then moves on, while the test button prints a sample.
 */
#include "features/onboarding/ui/printer_step.h"

#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/l10n/arabic_check.h"
#include "core/l10n/bidi.h"
#include "core/network/api_client.h"
#include "core/platform/printing.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/clock.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "features/onboarding/data/onboarding_rules.h"
#include "features/onboarding/texts.h"
#include "features/onboarding/ui/step_frame.h"
#include "features/onboarding/ui/step_parts.h"
#include "features/settings/data/receipt_settings.h"
#include "features/settings/data/settings_saver.h"
#include "features/settings/ui/print/print_page_parts.h"
#include "features/settings/ui/print/texts.h"
#include "features/settings/ui/receipt_designer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives the key used by the paper choice; `printerPaperOf` turns it back, so the two must agree
// with the keys listed in `build`.
QString printerPaperKey(PaperSize paper)
{
    switch (paper) {
    case PaperSize::mm58: return QStringLiteral("mm58");
    case PaperSize::a4: return QStringLiteral("a4");
    case PaperSize::mm80: break;
    }
    return QStringLiteral("mm80");
}

PaperSize printerPaperOf(const QString &key)
{
    if (key == QLatin1String("mm58"))
        return PaperSize::mm58;
    if (key == QLatin1String("a4"))
        return PaperSize::a4;
    // Any other key counts as 80 mm, the same default as `m_paper` has.
    return PaperSize::mm80;
}

// The drop-down's value for the device's own receipt printer; 0 is none, the printers of the
// system count from 1.
constexpr qint64 kOwnPrinter = -1;

// The device's own receipt printer as the printing page names its kind, then its name or
// address, which keeps its own direction in an Arabic line.
AppDropdown::Item ownPrinterItem(const PrintSettings &settings, const SettingsPrintTexts &texts)
{
    // USB is the starting case and is known by its printer name; Bluetooth and network printers
    // replace that with their address.
    QString kind = texts.modeUsb();
    std::optional<QString> where = settings.printerName;
    char16_t icon = AppIcons::print;
    if (settings.mode == PrinterMode::bluetooth) {
        kind = texts.modeBluetooth();
        where = settings.address;
        icon = PrintPageIcons::bluetooth;
    } else if (settings.mode == PrinterMode::network) {
        kind = texts.modeNetwork();
        where = settings.address;
    }
    // A missing name or address becomes an empty string, leaving just the kind and the bullet.
    return {kind + QStringLiteral(" \u2022 ") + Bidi::isolated(where.value_or(QString()).trimmed()), kOwnPrinter, icon};
}

} // namespace

PrinterStep::PrinterStep(QWidget *parent)
    : OnboardingStep(parent)
{
    setObjectName(QStringLiteral("printerStep"));
    followScope(this, [this](AppScope *scope) { attach(scope); });
}

void PrinterStep::attach(AppScope *scope)
{
    // A null scope is passed over and the first real one counts, so the controls are built and the
    // reads started once.
    if (!scope || m_started)
        return;
    m_started = true;
    m_scope = scope;
    // Without a session the design starts from the default `ReceiptOptions`.
    if (const std::optional<Session> session = scope->sessionCubit()->session())
        m_receipt = ReceiptOptions::of(*session);
    // Building comes first because `start` ends in `showChoices`, which uses the controls without
    // a null check.
    build();
    Uncaught::detach(start());
}

void PrinterStep::changeEvent(QEvent *event)
{
    OnboardingStep::changeEvent(event);
    // A locale event that leaves the language as it was needs no rebuild.
    if (event->type() == QEvent::LocaleChange && hasFrame() && l10nOf(this).language() != m_language) {
        // Typing not yet reported would be lost with the old designer.
        if (m_designer)
            m_designer->flush();
        // The flush above goes through the designer's callback into `m_receipt`, from which the
        // new designer starts.
        build();
    }
}

// Makes all controls anew from the members, so it serves both the first showing and a language
// switch. It needs `m_scope` set, as the designer takes its clock from there.
void PrinterStep::build()
{
    m_language = l10nOf(this).language();
    const OnboardingTexts texts(l10nOf(this));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_paperChoice = new SegmentedChoice({{QStringLiteral("mm58"), texts.printerPaper58(), AppIcons::receiptLong},
                                         {QStringLiteral("mm80"), texts.printerPaper80(), AppIcons::receiptLong},
                                         {QStringLiteral("a4"), texts.printerPaperA4(), AppIcons::article}},
                                        printerPaperKey(m_paper));
    ScriptName::set(m_paperChoice, QStringLiteral("printerPaper"));
    connect(m_paperChoice, &SegmentedChoice::chosen, this, [this](const QString &value) { m_paper = printerPaperOf(value); });
    column->addWidget(m_paperChoice);

    AppDropdown::Params choice;
    choice.label = texts.printerChoose();
    choice.onChanged = [this](const AppDropdown::Value &value) {
        // System printers count from 1. With the names A and B, value 2 gives `at(1)`, which is B,
        // while 0, -1 or 3 leaves no system printer chosen. The own printer counts only while
        // `m_ownPrinter` is held.
        const qint64 index = value.value_or(0);
        m_keepOwnPrinter = index == kOwnPrinter && m_ownPrinter;
        m_printerName = index > 0 && m_printerNames && index <= m_printerNames->size()
                            ? std::optional<QString>(m_printerNames->at(index - 1))
                            : std::nullopt;
    };
    m_printers = new AppDropdown(std::move(choice));
    ScriptName::set(m_printers, QStringLiteral("printerChoice"));
    column->addWidget(m_printers);

    m_warning = StepParts::note(texts.printerNoneInstalled(), AppColors::Tone::amber, 13, 600);
    m_warning->setObjectName(QStringLiteral("printerNoneWarning"));
    column->addWidget(m_warning);
    column->addWidget(StepParts::note(texts.printerDrawerNote(), AppColors::muted, 12));

    auto *testRow = new QHBoxLayout;
    testRow->setContentsMargins(0, 0, 0, 0);
    QPushButton *test = StepParts::outlined(texts.printerTest(), AppIcons::print, QStringLiteral("printerTest"));
    // A clicked signal cannot wait for a coroutine, so the test print runs detached and handles
    // the errors of its saving itself.
    connect(test, &QPushButton::clicked, this, [this] { Uncaught::detach(testPrint()); });
    testRow->addWidget(test);
    testRow->addStretch(1);
    column->addLayout(testRow);

    column->addSpacing(12);
    column->addWidget(StepParts::heading(texts.printerDesign(), 18));
    column->addWidget(StepParts::note(texts.printerDesignHelp(), AppColors::muted));
    auto *designerHolder = new QWidget;
    auto *designerLayout = new QVBoxLayout(designerHolder);
    designerLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(designerHolder);

    AsyncButton *nextButton =
        StepParts::primary(texts.nextArrow(), AppIcons::arrowForward, [this] { return next(); }, QStringLiteral("printerNext"));
    auto *frame = new StepFrame({texts.printerTitle(), texts.printerSubtitle(), body, nextButton});
    showFrame(frame);
    // The designer takes its language and direction from the tree it is made in.
    m_designer = new ReceiptDesigner(
        m_receipt,
        [this](const ReceiptOptions &options) {
            // Keeping the options here lets them outlive the designer, which is replaced on a
            // language switch.
            m_receipt = options;
            if (m_designer)
                m_designer->setOptions(options);
        },
        kDesignerHeight, m_scope->services()->clock.get(), designerHolder);
    designerLayout->addWidget(m_designer);
    // The drop-down has no items and the warning no proper visibility until this runs.
    showChoices();
}

// Copies the members to the controls and never the other way, so it can run after each read.
// Before the printers have been listed, the drop-down offers just "this device" and the own
// printer, if there is one.
void PrinterStep::showChoices()
{
    const OnboardingTexts texts(l10nOf(this));
    m_paperChoice->setValue(printerPaperKey(m_paper));
    QList<AppDropdown::Item> items{{texts.printerThisDevice(), 0, AppIcons::print}};
    // Stays 0 when the chosen printer is not in the list.
    qint64 chosen = 0;
    if (m_ownPrinter) {
        items.append(ownPrinterItem(*m_ownPrinter, SettingsPrintTexts(l10nOf(this))));
        if (m_keepOwnPrinter)
            chosen = kOwnPrinter;
    }
    if (m_printerNames)
        for (qsizetype i = 0; i < m_printerNames->size(); ++i) {
            items.append({m_printerNames->at(i), qint64(i + 1), AppIcons::print});
            // The own printer wins over a system printer of the same name, as a USB printer may
            // appear in both places.
            if (!m_keepOwnPrinter && m_printerName == m_printerNames->at(i))
                chosen = i + 1;
        }
    m_printers->setItems(items);
    m_printers->setValue(chosen);
    // An unset list means that the search has not finished; only a finished search with no result
    // shows the warning.
    m_warning->setVisible(m_printerNames && m_printerNames->isEmpty());
}

// The settings are read before the search because `discover` decides by the printer that
// `startFrom` took from them. A failed read does not stop the search.
QCoro::Task<> PrinterStep::start()
{
    QPointer<QWidget> self(this);
    std::optional<PrintSettings> device;
    try {
        QCoro::Task<PrintSettings> reading = m_scope->services()->printer->settings();
        device = co_await std::move(reading);
    } catch (...) {
        // Settings that cannot be read: the step starts as on a new device, and "Next", which
        // reads them again, says why it cannot store.
    }
    // The step may have closed during the wait, and the frame's controls with it.
    if (!StepParts::shown(self))
        co_return;
    if (device)
        startFrom(*device);
    co_await discover();
}

void PrinterStep::startFrom(const PrintSettings &device)
{
    // The wizard run again from the settings finds a device that may print already: its paper
    // and printer are the step's start, not a new device's, so pressing on through the
    // wizard does not switch a working receipt printer off.
    m_paper = device.paper;
    if (OnboardingRules::hasOwnReceiptPrinter(device)) {
        m_ownPrinter = device;
        m_keepOwnPrinter = true;
    } else {
        // `m_printerName` is set only when there is no own printer, so just one of the two is the
        // starting choice.
        m_printerName = device.printerName;
    }
    showChoices();
}

// Lists the system's printers and settles the choice against them. A printer already chosen stays
// if it is still listed; otherwise the picked one takes its place.
QCoro::Task<> PrinterStep::discover()
{
    QPointer<QWidget> self(this);
    QList<SystemPrinter> printers;
    try {
        QCoro::Task<QList<SystemPrinter>> asking = m_scope->services()->printer->systemPrinters();
        printers = co_await std::move(asking);
    } catch (...) {
        // Taken as no printers at all: the warning says where to finish.
    }
    if (!StepParts::shown(self))
        co_return;
    const OnboardingRules::PrinterPick pick = OnboardingRules::pickPrinter(printers);
    QStringList names;
    for (const SystemPrinter &printer : printers)
        names.append(printer.name);
    // Set even after a failed search, as an empty list, which is what brings up the warning.
    m_printerNames = names;
    // A printer of the system that Windows does not list (any more) is no choice: the step
    // picks one as on a new device. A USB receipt printer is one of Windows' printers too.
    if (m_ownPrinter && m_ownPrinter->mode == PrinterMode::usb && !names.contains(m_ownPrinter->printerName.value_or(QString()))) {
        // Dropping the own printer here lets the next condition pick another. Bluetooth and
        // network printers are not held against the list, so they stay.
        m_ownPrinter.reset();
        m_keepOwnPrinter = false;
    }
    // With A stored and only B and C listed, A gives way to the pick; with A still listed, both A
    // and the stored paper stay.
    if (!m_keepOwnPrinter && !(m_printerName && names.contains(*m_printerName))) {
        m_printerName = pick.name;
        // A pick without narrow paper leaves the paper as it was, so a stored A4 is not changed to
        // 80 mm.
        if (pick.narrowPaper)
            m_paper = PaperSize::mm58;
    }
    showChoices();
}

// False means that the step closed during a wait; a failed read or write leaves as an exception
// instead. The device's part is stored first, so it remains stored when sending the design to the
// server fails.
QCoro::Task<bool> PrinterStep::save()
{
    QPointer<QWidget> self(this);
    // Typing the designer has not reported yet must reach `m_receipt` before that is sent below.
    if (m_designer)
        m_designer->flush();
    AppServices &services = *m_scope->services();
    SessionCubit *sessions = m_scope->sessionCubit();
    QCoro::Task<PrintSettings> reading = services.printer->settings();
    // Read afresh rather than taken from `start`, so the step's choice is laid over the settings
    // as they are now.
    const PrintSettings current = co_await std::move(reading);
    // What the step chose went with it if it closed meanwhile.
    if (!StepParts::shown(self))
        co_return false;
    QCoro::Task<void> storing =
        services.printer->saveSettings(OnboardingRules::withStepChoice(current, m_paper, m_printerName, m_keepOwnPrinter));
    co_await std::move(storing);
    if (!StepParts::shown(self))
        co_return false;
    QCoro::Task<void> sending = saveStoreSettings(this, *services.api, *sessions, receiptSettings(m_receipt));
    co_await std::move(sending);
    co_return StepParts::shown(self);
}

// An exception from `save` passes through here, so a failure does not reach `onNext`.
QCoro::Task<> PrinterStep::next()
{
    QCoro::Task<bool> saving = save();
    const bool saved = co_await std::move(saving);
    if (saved && onNext)
        co_await onNext();
}

// Saves before printing, so pressing the test button also stores the printer choice and the
// design, even if the user never presses "Next".
QCoro::Task<> PrinterStep::testPrint()
{
    QPointer<QWidget> self(this);
    bool saved = false;
    try {
        QCoro::Task<bool> saving = save();
        saved = co_await std::move(saving);
    } catch (...) {
        // The plain button has no error display of its own: say why nothing printed.
        if (StepParts::shown(self))
            showError(this, std::current_exception());
        co_return;
    }
    if (!saved || !StepParts::shown(self))
        co_return;
    // The services' clock dates the sample, with the system time used if there is none.
    const QDateTime now = m_scope->services()->clock ? m_scope->services()->clock->now() : QDateTime::currentDateTime();
    const json::object invoice = sampleInvoice(sessionOf(this), ArabicCheck::isArabic(l10nOf(this)), now);
    co_await PrintActions(this).printInvoice(invoice);
}
