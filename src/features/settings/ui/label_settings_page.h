#pragma once

#include "core/l10n/app_localizations.h"
#include "core/printing/label_settings.h"
#include "core/printing/templates/label_pdf.h"

#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class PdfBrand;
class PdfPreview;
class PrinterService;
class QScrollArea;
class QVBoxLayout;

// The sticker settings of this computer: size, design, the lines printed by default, the
// sticker printer, how jobs reach it and the inverted-output fix, beside a live preview of a
// test sticker. Every change is stored at once on this device; nothing goes to the server.
class LabelSettingsPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1000;
    static constexpr int kPreviewWidth = 300;

    explicit LabelSettingsPage(PrinterService &printer, QWidget *parent = nullptr);
    ~LabelSettingsPage() override;

    // The sticker that the preview shows and the test print prints.
    static LabelItem testSticker();

    // None until loaded.
    const std::optional<LabelSettings> &settings() const { return m_settings; }
    const QStringList &printers() const { return m_printers; }
    bool printersListed() const { return m_printersListed; }
    PdfPreview *preview() const { return m_preview; }

    void set(const LabelSettings::Changes &changes);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> loadBrand();
    void build();
    void render();
    void updatePreview();
    QWidget *settingsList();

    PrinterService &m_printer;
    std::optional<LabelSettings> m_settings;
    std::unique_ptr<PdfBrand> m_brand;
    QStringList m_printers;
    bool m_printersListed = false;
    QString m_previewKey;
    bool m_brandAsked = false;

    QVBoxLayout *m_root = nullptr;
    QWidget *m_frame = nullptr;
    QScrollArea *m_list = nullptr;
    PdfPreview *m_preview = nullptr;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
};
