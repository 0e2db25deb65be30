/*
 * Runs the printing settings page around one copy of the settings, m_settings, which is empty
 * until load() has read it. A control calls save(), which merges the change into that copy, starts
 * storing it in the background and, unless only the address changed, calls render() to build the
 * page again from the copy. Printer lists arrive separately through refreshPrinters(), which also
 * ends in render(). Since loading, storing and listing are coroutines, the page may be gone when
 * they resume, so they check for that before touching it.
 */
#include "features/settings/ui/print/printing_page.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/l10n/arabic_check.h"
#include "core/platform/bluetooth_printing.h"
#include "core/platform/printing.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/printer_service.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/widgets/app_field.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/skeleton_rows.h"
#include "features/settings/ui/print/print_options_card.h"
#include "features/settings/ui/print/print_page_parts.h"
#include "features/settings/ui/print/printer_picker.h"
#include "features/settings/ui/print/texts.h"
#include "features/settings/ui/store/store_page_frame.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These strings are the option values of the segmented choice in paperCard() and must match the
// ones listed there. The return after the switch only serves a value outside the enumeration.
QString paperValue(PaperSize paper)
{
    switch (paper) {
    case PaperSize::mm58: return QStringLiteral("mm58");
    case PaperSize::mm80: return QStringLiteral("mm80");
    case PaperSize::a4: return QStringLiteral("a4");
    }
    return QStringLiteral("mm80");
}

// The reverse of paperValue; a string it does not know counts as 80 mm.
PaperSize paperOfValue(const QString &value)
{
    if (value == QLatin1String("mm58"))
        return PaperSize::mm58;
    if (value == QLatin1String("a4"))
        return PaperSize::a4;
    return PaperSize::mm80;
}

} // namespace

PrintingPage::PrintingPage(PrinterService &printer, std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_printer(printer), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("printingPage"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    // Drawn before loading starts, so the page shows placeholder rows while m_settings is still
    // empty.
    render();
    Uncaught::detach(load());
}

// Draws the page as soon as the settings are there and only then asks for printers, so a slow
// listing does not hold back the other cards.
QCoro::Task<> PrintingPage::load()
{
    const QPointer<PrintingPage> self(this);
    PrintSettings loaded = co_await m_printer.settings();
    if (!self)
        co_return;
    m_settings = loaded;
    // The text of the address field starts from the stored address and from then on follows the
    // typing, untrimmed. No stored address gives an empty field.
    m_addressText = loaded.address.value_or(QString());
    render();
    co_await refreshPrinters();
}

// Reads the printers for the current mode and redraws the page. It does nothing before the
// settings are loaded, because the mode is not known yet.
QCoro::Task<> PrintingPage::refreshPrinters()
{
    if (!m_settings)
        co_return;
    const QPointer<PrintingPage> self(this);
    // Each listing takes the next number, and only the latest may show its result. If listing 1 is
    // still reading system printers when a switch to Bluetooth starts listing 2, listing 1 finds 1
    // against 2 when it ends and is dropped, whichever finishes first.
    const int run = ++m_listingRun;
    // The mode is copied before the first wait, since the user may change it while the printers
    // are being read.
    const PrinterMode mode = m_settings->mode;
    QStringList entries;
    try {
        if (mode == PrinterMode::bluetooth) {
            for (const BluetoothDevice &device : co_await m_printer.pairedDevices())
                entries << device.name + QLatin1Char('|') + device.address;
        } else {
            for (const SystemPrinter &printer : co_await m_printer.systemPrinters())
                entries << printer.name;
        }
    } catch (...) {
        // A printer list that cannot be read shows as an empty one.
        entries.clear();
    }
    // The closed check comes first, so m_listingRun is not read from a page that is gone.
    if (Layers::isClosed(self) || run != m_listingRun)
        co_return;
    m_entries = entries;
    ++m_listings;
    render();
}

// Every change on the page passes through here. Fields of the change that hold no value leave
// their setting as it is, so a caller names only what it wants to alter.
void PrintingPage::save(const PrintSettingsChange &change)
{
    if (!m_settings)
        return;
    // The page's copy changes first, so a second change made while this one is stored builds
    // on it.
    if (change.drawer.value_or(false) && !m_settings->cashDrawer)
        m_reveal = QStringLiteral("openDrawer");
    else if (change.mode == PrinterMode::network)
        m_reveal = QStringLiteral("printerAddress");
    // The merge must come after the test above, which needs the old drawer setting to tell
    // switching it on from a drawer that was on already.
    m_settings = PrintSettingsEdit::merge(*m_settings, change);
    const QPointer<PrintingPage> self(this);
    // The lambda is destroyed at the end of this statement while its coroutine may still be
    // waiting, so it captures nothing: parameters are kept in the coroutine frame, captures would
    // dangle. The settings are passed as a copy, so later changes to m_settings do not alter what
    // this run stores.
    [](PrinterService &printer, PrintSettings settings, QPointer<PrintingPage> page) -> QCoro::Task<> {
        try {
            co_await printer.saveSettings(std::move(settings));
        } catch (...) {
            if (!Layers::isClosed(page))
                showError(page, std::current_exception());
        }
    }(m_printer, *m_settings, self);
    // The entries belong to a mode, so a new mode needs a new listing. It has to start after the
    // merge, because refreshPrinters() reads the mode from m_settings.
    if (change.mode)
        Uncaught::detach(refreshPrinters());
    // Typing an address changes nothing else on the page; drawing it again would take the
    // field away from under the keyboard.
    const bool addressOnly = change.address && !change.mode && !change.paper && !change.name;
    // What counts is whether the change holds an address, not whether the address has text:
    // clearing the field sends an empty string and is an address change too.
    if (!addressOnly)
        render();
}

// Failures are caught here and shown on the page, as long as it is still open, so the detached
// task does not end with an exception.
QCoro::Task<> PrintingPage::openDrawer()
{
    const QPointer<PrintingPage> self(this);
    try {
        co_await m_printer.openDrawer();
    } catch (...) {
        if (!Layers::isClosed(self))
            showError(self, std::current_exception());
    }
}

// Prints a sample invoice through the same PrintActions call that takes any invoice. The page is
// used only before the wait, so no check for a closed page is needed after it.
QCoro::Task<> PrintingPage::testPrint()
{
    const bool arabic = ArabicCheck::isArabic(l10nOf(this));
    // The clock may be null, in which case the time of the computer is used.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    const json::object invoice = sampleInvoice(sessionOf(this), arabic, now);
    co_await PrintActions(this).printInvoice(invoice);
}

// Builds all cards anew from m_settings, m_entries and m_addressText and swaps them in for the old
// frame. State that must survive a redraw therefore has to live in the page and not in a widget.
void PrintingPage::render()
{
    m_language = l10nOf(this).language();
    const SettingsPrintTexts texts(l10nOf(this));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    // The cards below read m_settings without checking it, so this early return is what keeps them
    // from running before the settings are loaded.
    if (!m_settings) {
        column->addWidget(new SkeletonRows(6));
        column->addStretch(1);
        replaceStorePageFrame(m_root, m_frame,
                              storePageFrame(texts.printingTitle(), AppIcons::print, content, kMaxWidth, nullptr));
        return;
    }
    column->addWidget(modeCard());
    column->addWidget(paperCard());
    // Print width and left margin are offered for the receipt rolls only, not for A4.
    if (m_settings->paper != PaperSize::a4) {
        column->addWidget(widthCard());
        column->addWidget(marginCard());
    }
    // The values follow the order in which Params declares its fields. The first callback only
    // remembers the text; storing the address is left to the pick callback that the field calls
    // right after it.
    PrinterPicker::Params picker{*m_settings, m_entries, m_addressText,
                                 [this](const QString &typed) { m_addressText = typed; },
                                 [this] { Uncaught::detach(refreshPrinters()); },
                                 [this](std::optional<QString> name, std::optional<QString> address) {
                                     save({.address = std::move(address), .name = std::move(name)});
                                 }};
    column->addWidget(new PrinterPicker(std::move(picker), l10nOf(this)));
    column->addWidget(new PrintOptionsCard(
        *m_settings, l10nOf(this),
        [this](PrintOptionsCard::Change change) {
            save({.autoPrint = change.autoPrint, .copies = change.copies, .drawer = change.drawer, .pin = change.pin});
        },
        [this] { Uncaught::detach(openDrawer()); }));

    auto *test = new QPushButton(texts.testPrint());
    test->setObjectName(QStringLiteral("testPrint"));
    test->setIcon(AppIcons::icon(AppIcons::print, AppColors::white));
    AppButtons::confirm(test);
    test->setMinimumHeight(44);
    connect(test, &QPushButton::clicked, this, [this] { Uncaught::detach(testPrint()); });
    column->addWidget(test);
    column->addStretch(1);

    // The page is drawn anew on every change: keep the reader where they were.
    int scrolled = 0;
    // The position has to be read before the frame is replaced. There is no old frame on the first
    // drawing, so it stays 0 then.
    if (auto *old = m_frame ? m_frame->findChild<QScrollArea *>() : nullptr)
        scrolled = old->verticalScrollBar()->value();
    replaceStorePageFrame(m_root, m_frame,
                          storePageFrame(texts.printingTitle(), AppIcons::print, content, kMaxWidth, nullptr));
    if (scrolled > 0) {
        if (auto *area = m_frame->findChild<QScrollArea *>()) {
            const QPointer<QScrollArea> guard(area);
            // A scroll bar cuts a value down to its range, and a new area may not have its range
            // until it is laid out: 300 would become 0. The position is therefore set again once
            // control is back in the event loop, besides the direct attempt below.
            QTimer::singleShot(0, area, [guard, scrolled] {
                if (guard)
                    guard->verticalScrollBar()->setValue(scrolled);
            });
            area->verticalScrollBar()->setValue(scrolled);
        }
    }
    // Controls that a switch just revealed at the foot of the page are brought into view.
    // The address field also takes the keyboard: choosing a network printer is followed by
    // typing its address. A listing that redraws the page meanwhile leaves the request standing.
    if (!m_reveal.isEmpty()) {
        const QPointer<PrintingPage> self(this);
        // The widgets are looked up when the timer fires, not now, because another redraw may have
        // replaced the frame by then. If the target is missing, m_reveal stays set and the next
        // render() tries again; if two redraws each queued a call, the first clears the request
        // and the second returns at once.
        QTimer::singleShot(0, this, [self] {
            if (!self || self->m_reveal.isEmpty() || !self->m_frame)
                return;
            auto *area = self->m_frame->findChild<QScrollArea *>();
            QWidget *target = self->m_frame->findChild<QWidget *>(self->m_reveal);
            if (!area || !target)
                return;
            // Must be read before the name is cleared on the next line.
            const bool typeInto = self->m_reveal == QLatin1String("printerAddress");
            self->m_reveal.clear();
            // Room below as well: the next thing to set (the drawer) comes into sight with it.
            area->ensureWidgetVisible(target, 16, 240);
            if (auto *field = typeInto ? qobject_cast<AppField *>(target) : nullptr)
                field->editor()->setFocus();
        });
    }
}

// Lists the four printer modes as radio-like rows. A click on the current mode is saved like any
// other, so it also reads the printers again.
QWidget *PrintingPage::modeCard()
{
    const SettingsPrintTexts texts(l10nOf(this));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const std::pair<PrinterMode, QString> modes[] = {{PrinterMode::system, texts.modeSystem()},
                                                     {PrinterMode::usb, texts.modeUsb()},
                                                     {PrinterMode::bluetooth, texts.modeBluetooth()},
                                                     {PrinterMode::network, texts.modeNetwork()}};
    for (const auto &[mode, label] : modes) {
        const bool current = m_settings->mode == mode;
        auto *row = new QPushButton(label);
        ScriptName::set(row, QStringLiteral("mode_") + printerModeName(mode));
        row->setProperty("chosen", current);
        row->setIcon(AppIcons::icon(current ? AppIcons::radioChecked : AppIcons::radioUnchecked,
                                    current ? AppColors::brand : AppColors::faint));
        row->setIconSize(QSize(22, 22));
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(42);
        row->setFont(AppText::font(14, current ? 600 : 400));
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: %1; border: none; border-radius: 8px;"
                                          " padding: 0 8px; background: transparent; color: %2; }"
                                          "QPushButton:hover { background: %3; }")
                               .arg(ArabicCheck::isArabic(l10nOf(this)) ? QStringLiteral("right")
                                                                        : QStringLiteral("left"),
                                    AppColors::css(AppColors::text), AppColors::css(AppColors::line)));
        // A plain copy for the lambda to hold, since mode is a structured binding and not every
        // compiler lets a lambda capture one.
        const PrinterMode chosen = mode;
        connect(row, &QPushButton::clicked, this, [this, chosen] { save({.mode = chosen}); });
        column->addWidget(row);
    }
    return PrintPageParts::card(texts.printerType(), body);
}

QWidget *PrintingPage::paperCard()
{
    const SettingsPrintTexts texts(l10nOf(this));
    auto *choice = new SegmentedChoice({{QStringLiteral("mm58"), texts.paper58()},
                                        {QStringLiteral("mm80"), texts.paper80()},
                                        {QStringLiteral("a4"), texts.paperA4()}},
                                       paperValue(m_settings->paper));
    ScriptName::set(choice, QStringLiteral("paperSize"));
    // Choosing the size already in use stores and redraws nothing. A real change redraws the page,
    // which also adds or removes the width and margin cards.
    connect(choice, &SegmentedChoice::chosen, this, [this](const QString &value) {
        const PaperSize paper = paperOfValue(value);
        if (paper != m_settings->paper)
            save({.paper = paper});
    });
    return PrintPageParts::card(texts.paperSize(), choice);
}

// The steps start from the width on display: at 48 mm, minus saves 47 and plus saves 49. The
// buttons stop at the smallest allowed width and at the width of the paper.
QWidget *PrintingPage::widthCard()
{
    const SettingsPrintTexts texts(l10nOf(this));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(PrintPageParts::help(texts.printWidthHelp()));
    const int width = PrintSettingsEdit::shownWidthMm(*m_settings);
    auto *row = new QHBoxLayout;
    row->addWidget(PrintPageParts::stepper(
        QStringLiteral("printWidth"), QString::number(width) + QLatin1Char(' ') + texts.mm(),
        width > PrintSettingsEdit::kMinWidthMm, width < PaperSizes::paperWidthMm(m_settings->paper),
        [this, width](int delta) { save({.width = width + delta}); }));
    // The button back to the automatic width is there only while contentMm holds a width. It sends
    // resetWidth because a width of nullopt would mean "leave unchanged".
    if (m_settings->contentMm) {
        auto *automatic = new QPushButton(texts.autoWidth());
        automatic->setObjectName(QStringLiteral("printWidthAuto"));
        AppButtons::ghost(automatic);
        connect(automatic, &QPushButton::clicked, this, [this] { save({.resetWidth = true}); });
        row->addWidget(automatic);
    }
    column->addLayout(row);
    return PrintPageParts::card(texts.printWidth(), body);
}

// Works like the width card, from 0 up to kMaxLeftMm. At 0 only plus can be pressed, so the margin
// saved from here does not go below zero.
QWidget *PrintingPage::marginCard()
{
    const SettingsPrintTexts texts(l10nOf(this));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(PrintPageParts::help(texts.leftMarginHelp()));
    const int left = m_settings->leftMm;
    column->addWidget(PrintPageParts::stepper(
        QStringLiteral("leftMargin"), QString::number(left) + QLatin1Char(' ') + texts.mm(), left > 0,
        left < PrintSettingsEdit::kMaxLeftMm, [this, left](int delta) { save({.left = left + delta}); }));
    return PrintPageParts::card(texts.leftMargin(), body);
}
