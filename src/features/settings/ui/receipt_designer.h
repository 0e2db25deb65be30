#pragma once

#include "core/printing/receipt_options.h"

#include <QCoroTask>

#include <QList>
#include <QMap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class AppField;
class ChoiceChip;
class Clock;
class ClockTimer;
class PdfBrand;
class PdfPreview;
class SwitchRow;

// Edits a receipt design and reports every change to its owner, with a live preview of a
// sample receipt; it never saves. The owner passes each reported value back (`setOptions`).
// The five text fields are filled once from the first options; what is typed reaches the
// owner together, half a second after the last keystroke, or at once through `flush`.
class ReceiptDesigner final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPreviewWidth = 320;
    static constexpr int kGap = 16;
    static constexpr int kTypingDelayMs = 500;
    // The preview is drawn as an 80 mm roll prints it, whatever paper this device uses.
    static constexpr int kPreviewPaperMm = 72;

    using Changed = std::function<void(const ReceiptOptions &)>;

    // `clock` runs the typing delay; none is the system's.
    ReceiptDesigner(ReceiptOptions options, Changed onChanged, int height, Clock *clock = nullptr,
                    QWidget *parent = nullptr);
    ~ReceiptDesigner() override;

    // The owner's current options: template, switches, the QR fields' visibility and the
    // preview follow them; the text fields keep what was typed.
    void setOptions(const ReceiptOptions &options);
    const ReceiptOptions &options() const { return m_options; }

    // Reports typing still waiting for its delay now; a save calls it first so the owner holds
    // the texts on screen.
    void flush();
    bool hasPendingTexts() const;

    // Drops `{key}` into the active wording field, as a placeholder chip does.
    void insertPlaceholder(const QString &key);

    // The welcome, thank-you and policy fields, then the QR link and caption.
    AppField *greetingField() const { return m_fields[0]; }
    AppField *thanksField() const { return m_fields[1]; }
    AppField *policyField() const { return m_fields[2]; }
    AppField *qrLinkField() const { return m_qrLink; }
    AppField *qrLabelField() const { return m_qrLabel; }
    QWidget *qrSection() const { return m_qrSection; }
    SwitchRow *blockSwitch(const QString &key) const { return m_switches.value(key); }
    ChoiceChip *templateChip(int index) const { return m_templateChips.value(index); }
    PdfPreview *preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> loadBrand();
    void typed();
    void reportTexts();
    void showOptions();
    void updatePreview();

    ReceiptOptions m_options;
    Changed m_onChanged;
    Clock *m_clock;
    std::unique_ptr<ClockTimer> m_delay;
    std::unique_ptr<PdfBrand> m_brand;

    std::array<AppField *, 3> m_fields{};
    AppField *m_qrLink = nullptr;
    AppField *m_qrLabel = nullptr;
    QWidget *m_qrSection = nullptr;
    QMap<QString, SwitchRow *> m_switches;
    QList<ChoiceChip *> m_templateChips;
    PdfPreview *m_preview = nullptr;
    bool m_brandAsked = false;
};
