#pragma once

#include "core/printing/print_settings.h"
#include "core/printing/receipt_options.h"
#include "core/l10n/app_localizations.h"
#include "features/onboarding/ui/onboarding_step.h"

#include <QPointer>
#include <QStringList>

#include <optional>

class AppDropdown;
class AppScope;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ReceiptDesigner;
class SegmentedChoice;

// This device's receipt printer and paper, a test receipt, and the store's receipt design.
// The step starts from the device's settings, so a device that already prints keeps its
// printer unless another is chosen; "Next" keeps the device's other print choices and stores
// the design on the server.
class PrinterStep final : public OnboardingStep
{
    Q_OBJECT
public:
    static constexpr int kDesignerHeight = 520;

    explicit PrinterStep(QWidget *parent = nullptr);

    PaperSize paper() const { return m_paper; }
    const std::optional<QString> &printerName() const { return m_printerName; }
    const std::optional<QStringList> &printerNames() const { return m_printerNames; }
    // The device's own USB, Bluetooth or network printer is the choice, as the printing page
    // set it up.
    bool keepsOwnPrinter() const { return m_keepOwnPrinter; }
    const ReceiptOptions &receipt() const { return m_receipt; }
    ReceiptDesigner *designer() const { return m_designer; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void attach(AppScope *scope);
    void build();
    void showChoices();
    QCoro::Task<> start();
    void startFrom(const PrintSettings &device);
    QCoro::Task<> discover();
    // True when both the device's and the store's part were stored.
    QCoro::Task<bool> save();
    QCoro::Task<> next();
    QCoro::Task<> testPrint();

    QPointer<AppScope> m_scope;
    bool m_started = false;
    PaperSize m_paper = PaperSize::mm80;
    std::optional<QString> m_printerName;
    std::optional<QStringList> m_printerNames;
    // The device's settings when they print through a receipt printer of their own: the
    // drop-down offers that printer as it stands.
    std::optional<PrintSettings> m_ownPrinter;
    bool m_keepOwnPrinter = false;
    ReceiptOptions m_receipt;

    SegmentedChoice *m_paperChoice = nullptr;
    AppDropdown *m_printers = nullptr;
    QLabel *m_warning = nullptr;
    ReceiptDesigner *m_designer = nullptr;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
};
