#pragma once

#include "core/l10n/app_localizations.h"
#include "core/printing/print_settings.h"
#include "features/settings/data/print_settings_edit.h"

#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class Clock;
class PrinterService;
class QVBoxLayout;

// The device's receipt printer: how it is reached, the paper, width and margin, which printer,
// printing after a sale and the cash drawer. Every change is stored at once on this device.
class PrintingPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    // `clock` stamps the test print's sample invoice; none is the system's.
    explicit PrintingPage(PrinterService &printer, std::shared_ptr<Clock> clock = nullptr, QWidget *parent = nullptr);

    // None until loaded.
    const std::optional<PrintSettings> &settings() const { return m_settings; }
    const QStringList &entries() const { return m_entries; }
    // How many times the printer entries were listed, for tests that wait for a relist.
    int listings() const { return m_listings; }

    QCoro::Task<> refreshPrinters();
    void save(const PrintSettingsChange &change);
    QCoro::Task<> openDrawer();
    QCoro::Task<> testPrint();

private:
    QCoro::Task<> load();
    void render();
    QWidget *modeCard();
    QWidget *paperCard();
    QWidget *widthCard();
    QWidget *marginCard();

    PrinterService &m_printer;
    std::shared_ptr<Clock> m_clock;
    std::optional<PrintSettings> m_settings;
    QStringList m_entries;
    QString m_addressText;
    int m_listings = 0;
    // Which listing is the latest: a slow listing for an earlier mode must not replace it.
    int m_listingRun = 0;
    // The control to bring into view once the page is drawn again.
    QString m_reveal;

    QVBoxLayout *m_root = nullptr;
    QWidget *m_frame = nullptr;
    QVBoxLayout *m_cards = nullptr;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
};
