/*
 * Builds the receipt design form beside a preview and turns clicks and typing into changed options
 * for the owner. A chip or switch reports at once, while the text fields share one delay. The
 * designer's own options change only when the owner calls `setOptions`, which redraws the chips,
 * the switches and the preview from them. The preview also needs the brand, which is loaded after
 * the first show; until then the form works and the preview is left undrawn.
 */
#include "features/settings/ui/receipt_designer.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/l10n/arabic_check.h"
#include "core/printing/invoice_print_data.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/templates/receipt_pdf.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/context.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/print/pdf_preview.h"
#include "core/widgets/script_name.h"
#include "features/settings/data/receipt_settings.h"
#include "features/settings/ui/print/print_page_parts.h"
#include "features/settings/ui/print/texts.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

QLabel *designerHeading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(AppText::font(15, 700));
    return label;
}

// Reads what an insert needs to know: the text, and where it goes. A focused field gives its
// selection, or its caret with the length left alone: in "Hello" with "ell" selected, start is 1
// and length 3. Without focus only the text is filled in, and start and length keep their
// defaults.
ReceiptWording::FieldState designerFieldState(const AppField *field)
{
    ReceiptWording::FieldState state{field->text()};
    if (const QLineEdit *line = field->lineEdit()) {
        if (!line->hasFocus())
            return state;
        if (line->hasSelectedText()) {
            state.start = line->selectionStart();
            state.length = int(line->selectedText().size());
        } else {
            state.start = line->cursorPosition();
        }
    } else if (const QPlainTextEdit *multi = field->textEdit()) {
        if (!multi->hasFocus())
            return state;
        const QTextCursor cursor = multi->textCursor();
        state.start = cursor.selectionStart();
        state.length = cursor.selectionEnd() - cursor.selectionStart();
    }
    return state;
}

// `caret` counts in the text the field holds now, so the new text must be set before this is
// called.
void designerPlaceCaret(AppField *field, int caret)
{
    if (QLineEdit *line = field->lineEdit()) {
        line->setCursorPosition(caret);
    } else if (QPlainTextEdit *multi = field->textEdit()) {
        QTextCursor cursor = multi->textCursor();
        cursor.setPosition(caret);
        // `textCursor()` returns a copy, so the moved cursor has to be set back or the caret stays
        // where it was.
        multi->setTextCursor(cursor);
    }
}

// Asks the inner editor for the focus; a field without an editor counts as not focused.
bool designerFieldFocused(const AppField *field)
{
    const QWidget *editor = field->editor();
    return editor && editor->hasFocus();
}

} // namespace

// The timer is made from `m_clock`, so that member must stay declared before `m_delay`. The clock
// is not owned: one that is passed in has to outlive the designer.
ReceiptDesigner::ReceiptDesigner(ReceiptOptions options, Changed onChanged, int height, Clock *clock, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_onChanged(std::move(onChanged)),
      m_clock(clock ? clock : &Clock::system()), m_delay(m_clock->timer())
{
    setObjectName(QStringLiteral("receiptDesigner"));
    setFixedHeight(height);
    // Labels and hints are written once, in the language found here. Another language takes a new
    // designer, made from options that already hold the typed texts.
    const AppLocalizations &l10n = l10nOf(this);
    const SettingsPrintTexts texts(l10n);
    const bool arabic = ArabicCheck::isArabic(l10n);

    auto *settings = new QWidget;
    settings->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(settings);
    column->setContentsMargins(0, 0, 8, 16);
    column->setSpacing(10);

    column->addWidget(designerHeading(texts.designTemplate()));
    auto *templates = new QWidget;
    auto *templateFlow = new FlowLayout(templates, 8, 8);
    for (const ReceiptTemplate::Value value : ReceiptTemplate::kAll) {
        auto *chip = new ChoiceChip(ReceiptTemplate(value).label(l10n));
        ScriptName::set(chip, QStringLiteral("receiptTemplate_")
                                  + QString::fromLatin1(ReceiptTemplate(value).key().data(),
                                                        qsizetype(ReceiptTemplate(value).key().size())));
        chip->setFocusPolicy(Qt::NoFocus);
        // Reads `m_options` at the click, not when the chip was made, so the new template is added
        // to the latest options the owner handed back.
        connect(chip, &ChoiceChip::clicked, this, [this, value] { m_onChanged(m_options.withTemplate(value)); });
        templateFlow->addWidget(chip);
        // `showOptions` finds a chip's template by its index, so the chips must be added in the
        // order of `kAll`, one for each value.
        m_templateChips << chip;
    }
    column->addWidget(templates);

    column->addWidget(designerHeading(texts.designShown()));
    auto *blocks = new QWidget;
    auto *grid = new QGridLayout(blocks);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    int index = 0;
    for (const ReceiptBlock &block : ReceiptOptions::blocks()) {
        const QString key = QString::fromLatin1(block.key);
        auto *row = new SwitchRow(QString::fromUtf16(arabic ? block.arabic : block.english));
        ScriptName::set(row, QStringLiteral("block_") + key);
        connect(row, &SwitchRow::toggled, this, [this, key](bool on) { m_onChanged(m_options.with(key, on)); });
        // Two switches to a row: block 4 goes to row 2, column 0, and block 5 to row 2, column 1.
        grid->addWidget(row, index / 2, index % 2);
        // Stored under the block's own key, which is how `showOptions` and `blockSwitch` find the
        // switch again.
        m_switches.insert(key, row);
        ++index;
    }
    column->addWidget(blocks);

    column->addWidget(designerHeading(texts.designWording()));
    // Makes one wording field. Its edits go to `typed`, which ignores the text it is given, as
    // `reportTexts` reads all the fields itself when the delay ends.
    const auto wordingField = [this](const QString &name, const QString &label, const QString &hint,
                                     const QString &text, int lines) {
        AppField::Params params;
        params.label = label;
        params.hint = hint;
        params.text = text;
        params.maxLines = lines;
        if (lines > 1)
            params.keyboardType = AppField::KeyboardType::multiline;
        params.onChanged = [this](const QString &) { typed(); };
        auto *field = new AppField(std::move(params));
        ScriptName::set(field, name);
        return field;
    };
    const QString store = QStringLiteral("{store}");
    const QString customer = QStringLiteral("{customer}");
    // The order greeting, thanks, policy is fixed: `reportTexts`, `insertPlaceholder` and the
    // field getters go by these indexes. A wording that is not set shows as an empty field.
    m_fields[0] = wordingField(QStringLiteral("greeting"), texts.designGreeting(), texts.designGreetingHint(store),
                               m_options.greeting.value_or(QString()), 1);
    m_fields[1] = wordingField(QStringLiteral("thanks"), texts.designThanks(), texts.designThanksHint(customer),
                               m_options.thanks.value_or(QString()), 2);
    m_fields[2] = wordingField(QStringLiteral("policy"), texts.designPolicy(), texts.designPolicyHint(),
                               m_options.policy.value_or(QString()), 2);
    for (AppField *field : m_fields)
        column->addWidget(field);

    column->addWidget(PrintPageParts::help(texts.designChipsHelp(), 12));
    auto *chips = new QWidget;
    auto *chipFlow = new FlowLayout(chips, 6, 6);
    for (const ReceiptPlaceholder &placeholder : receiptPlaceholders()) {
        const QString key = QString::fromLatin1(placeholder.key);
        auto *chip = new ChoiceChip(QString::fromUtf16(arabic ? placeholder.arabic : placeholder.english));
        chip->setObjectName(QStringLiteral("placeholder_") + key);
        chip->setCheckMark(false);
        // The chip must not take the focus: the field that has it is where the value goes.
        chip->setFocusPolicy(Qt::NoFocus);
        connect(chip, &ChoiceChip::clicked, this, [this, key] { insertPlaceholder(key); });
        chipFlow->addWidget(chip);
    }
    column->addWidget(chips);

    m_qrSection = new QWidget;
    m_qrSection->setObjectName(QStringLiteral("qrSection"));
    auto *qrColumn = new QVBoxLayout(m_qrSection);
    qrColumn->setContentsMargins(0, 6, 0, 0);
    qrColumn->setSpacing(10);
    qrColumn->addWidget(designerHeading(texts.designQrTitle()));
    AppField::Params link;
    link.label = texts.designQrLink();
    link.text = m_options.qrLink;
    link.hint = QStringLiteral("https://facebook.com/yourpage");
    link.helper = texts.designQrLinkHelp();
    link.keyboardType = AppField::KeyboardType::url;
    link.onChanged = [this](const QString &) { typed(); };
    m_qrLink = new AppField(std::move(link));
    m_qrLink->setObjectName(QStringLiteral("qrLink"));
    // A link is read from left to right, in an Arabic layout too.
    m_qrLink->setLayoutDirection(Qt::LeftToRight);
    AppField::Params caption;
    caption.label = texts.designQrLabel();
    caption.text = m_options.qrLabel;
    caption.hint = texts.designQrLabelHint();
    caption.onChanged = [this](const QString &) { typed(); };
    m_qrLabel = new AppField(std::move(caption));
    m_qrLabel->setObjectName(QStringLiteral("qrLabel"));
    qrColumn->addWidget(m_qrLink);
    qrColumn->addWidget(m_qrLabel);
    column->addWidget(m_qrSection);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("receiptDesignerSettings"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(settings);

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("receiptPreviewBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The rule names the box by its id, so the border and background are not applied to the
    // widgets inside it.
    box->setStyleSheet(QStringLiteral("#receiptPreviewBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::border)));
    box->setFixedWidth(kPreviewWidth);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 10, 1, 10);
    m_preview = new PdfPreview;
    m_preview->setObjectName(QStringLiteral("receiptPreview"));
    boxLayout->addWidget(m_preview);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    // The settings take what the fixed preview leaves: in a row 868 wide that is 868 - 320 - 16 =
    // 532.
    row->addWidget(scroll, 1);
    row->addWidget(box);

    // Comes last because it uses the chips, the switches and the QR section made above. No brand
    // is loaded yet, so this call draws no preview.
    showOptions();
}

void ReceiptDesigner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The brand comes from the session of the window the designer is shown in.
    if (!m_brandAsked) {
        // A widget can be shown many times. The flag is set before the load starts, so a later
        // show does not start a second one, and a failed load is not tried again.
        m_brandAsked = true;
        Uncaught::detach(loadBrand());
    }
}

ReceiptDesigner::~ReceiptDesigner()
{
    // Typing that never reached the owner is dropped with the designer, as the owner is going.
    if (m_delay)
        m_delay->stop();
}

QCoro::Task<> ReceiptDesigner::loadBrand()
{
    // The designer can be deleted while the brand loads. The pointer is null then, and no member
    // may be touched after the wait. The catch branch touches none, so it needs no check.
    const QPointer<ReceiptDesigner> self(this);
    try {
        PdfBrand brand = co_await PdfBrand::of(sessionOf(this));
        if (!self)
            co_return;
        m_brand = std::make_unique<PdfBrand>(std::move(brand));
    } catch (...) {
        // No session or no fonts: the designer works without its preview.
        co_return;
    }
    // The first preview is drawn here, with the options as they are by now, since earlier calls
    // returned without a brand.
    updatePreview();
}

// Does not call `m_onChanged`, so the owner can call this from inside its own callback. The text
// fields are not written, which keeps the caret in place while someone types.
void ReceiptDesigner::setOptions(const ReceiptOptions &options)
{
    m_options = options;
    showOptions();
}

void ReceiptDesigner::showOptions()
{
    for (int index = 0; index < m_templateChips.size(); ++index)
        m_templateChips[index]->setSelected(m_options.receiptTemplate == ReceiptTemplate::kAll[std::size_t(index)]);
    // An option key that has no switch is passed over.
    for (const auto &[key, on] : m_options.all()) {
        if (SwitchRow *row = m_switches.value(key)) {
            // The switch is only following the options here. A `toggled` signal let through would
            // report a change the user did not make.
            const QSignalBlocker quiet(row);
            row->setChecked(on);
        }
    }
    // The section is only hidden: its fields keep their text and `reportTexts` still sends it, so
    // turning the block off and on again does not lose a typed link.
    m_qrSection->setVisible(m_options.on(QStringLiteral("qr")));
    updatePreview();
}

// Builds the whole sample receipt again from the current options, dated by the designer's clock.
// Without a brand it does nothing.
void ReceiptDesigner::updatePreview()
{
    if (!m_brand || !m_preview)
        return;
    const AppLocalizations &l10n = l10nOf(this);
    const json::object invoice = sampleInvoice(m_brand->session(), ArabicCheck::isArabic(l10n), m_clock->now());
    const InvoicePrintData data(invoice, m_clock);
    ReceiptPdfOptions extra;
    extra.options = &m_options;
    try {
        m_preview->setDocument(buildReceiptPdf(*m_brand, data, l10n, kPreviewPaperMm, extra));
    } catch (...) {
        // A receipt that can't be built clears the preview, so an earlier design is not left
        // standing as if it were the current one.
        m_preview->setDocument({});
    }
}

void ReceiptDesigner::typed()
{
    // Each edit starts the delay again: keys at 0, 200 and 400 ms give one report at 900 ms.
    m_delay->start(kTypingDelayMs, [this] { reportTexts(); });
}

bool ReceiptDesigner::hasPendingTexts() const
{
    return m_delay && m_delay->isActive();
}

// With nothing waiting it reports nothing, so it can be called before any save or rebuild.
void ReceiptDesigner::flush()
{
    if (!hasPendingTexts())
        return;
    // Stopped before the report, or the delay would run out later and send the same texts again.
    m_delay->stop();
    reportTexts();
}

// Builds on `m_options` as it is when the delay ends, so a template or switch changed during the
// wait is kept. The wording is trimmed in the report only: " Hi " is sent as "Hi" while the field
// still shows the spaces. The QR texts are handed over as typed.
void ReceiptDesigner::reportTexts()
{
    // The wording and the QR fields share the delay, so both groups go together: reporting
    // only the group typed last would drop what the other one held.
    m_onChanged(m_options
                    .withTexts(m_fields[0]->text().trimmed(), m_fields[1]->text().trimmed(),
                               m_fields[2]->text().trimmed())
                    .withQr(m_qrLink->text(), m_qrLabel->text()));
}

// Only the three wording fields can receive a placeholder; the QR fields are not asked. The focus
// flags are given in the order of `m_fields`, since the answer is used as an index into it.
void ReceiptDesigner::insertPlaceholder(const QString &key)
{
    const int active = ReceiptWording::activeField(
        {designerFieldFocused(m_fields[0]), designerFieldFocused(m_fields[1]), designerFieldFocused(m_fields[2])});
    AppField *field = m_fields[std::size_t(active)];
    const ReceiptWording::Inserted result = ReceiptWording::insert(designerFieldState(field), key);
    field->setText(result.text);
    // The caret is a position in the new text, so it is placed after `setText`.
    designerPlaceCaret(field, result.caret);
    // An insert waits for the same delay as a keystroke, so `flush` picks it up too.
    typed();
}
