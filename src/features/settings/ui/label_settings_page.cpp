/*
 * Shows the sticker settings beside a live preview and stores each change as soon as it is made.
 * The constructor builds a skeleton and starts load(), which swaps in the real page once the
 * settings are read and adds the printer names later. Every control goes through set(), which
 * updates m_settings, rebuilds the list, refreshes the preview and starts the save. The preview
 * also needs the brand, which is loaded separately after the first show, so updatePreview() is
 * called from both paths and does nothing until everything is there.
 */
#include "features/settings/ui/label_settings_page.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/l10n/arabic_check.h"
#include "core/platform/printing.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/printer_service.h"
#include "core/printing/sticker_fit.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/context.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/print/pdf_preview.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/skeleton_rows.h"
#include "features/settings/data/print_settings_edit.h"
#include "features/settings/ui/print/print_page_parts.h"
#include "features/settings/ui/print/texts.h"

#include <QEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>

namespace {

// A wrapping row of chips, one chosen.
QWidget *labelChipRow(const QString &name, const QList<std::pair<QString, bool>> &chips,
                      const std::function<void(int)> &tapped)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *flow = new FlowLayout(row, 8, 8);
    for (int index = 0; index < chips.size(); ++index) {
        auto *chip = new ChoiceChip(chips[index].first);
        chip->setObjectName(name + QLatin1Char('_') + QString::number(index));
        chip->setSelected(chips[index].second);
        // The lambda holds its own copy of `tapped`, since the caller's function object is gone by
        // the time a chip is clicked.
        QObject::connect(chip, &ChoiceChip::clicked, chip, [tapped, index] { tapped(index); });
        flow->addWidget(chip);
    }
    return row;
}

} // namespace

LabelSettingsPage::LabelSettingsPage(PrinterService &printer, QWidget *parent) : QWidget(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("labelSettingsPage"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    // m_settings is still empty here, so this first call builds the skeleton.
    build();
    Uncaught::detach(load());
}

LabelSettingsPage::~LabelSettingsPage() = default;

// One sample item for both the preview and the test print, so the paper can be compared with the
// screen.
LabelItem LabelSettingsPage::testSticker()
{
    return {QStringLiteral("Test item"), QStringLiteral("2000000000015"), 99, QStringLiteral("SKU-1"), 1};
}

// Works in two steps so that the page can be used before the printers are known: first the
// settings with a full build, then the printer names with a new render of the list only.
QCoro::Task<> LabelSettingsPage::load()
{
    const QPointer<LabelSettingsPage> self(this);
    LabelSettings stored;
    try {
        stored = co_await m_printer.labelSettings();
    } catch (...) {
        // Settings that cannot be read start again from the defaults; the first change
        // stores a good record over them.
        stored = LabelSettings{};
    }
    // The page may have been destroyed during the await, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_settings = stored;
    build();
    updatePreview();
    QStringList names;
    try {
        for (const SystemPrinter &printer : co_await m_printer.systemPrinters())
            names << printer.name;
    } catch (...) {
        // A failed listing is not reported; the dropdown then offers only its "same printer"
        // entry.
        names.clear();
    }
    if (Layers::isClosed(self))
        co_return;
    m_printers = names;
    m_printersListed = true;
    render();
}

void LabelSettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The brand comes from the session of the window the page is shown in.
    if (!m_brandAsked) {
        // Set before the load starts: a show event comes every time the page is shown again, and
        // the brand is to be asked for once.
        m_brandAsked = true;
        Uncaught::detach(loadBrand());
    }
}

QCoro::Task<> LabelSettingsPage::loadBrand()
{
    const QPointer<LabelSettingsPage> self(this);
    try {
        PdfBrand brand = co_await PdfBrand::of(sessionOf(this));
        if (!self)
            co_return;
        m_brand = std::make_unique<PdfBrand>(std::move(brand));
    } catch (...) {
        // Without fonts or a session there is no preview; the settings still work.
        co_return;
    }
    // Draws the preview if the settings arrived first; if they did not, this call returns early
    // and load() draws it later.
    updatePreview();
}

// The single way a setting changes. The page shows the new value at once and does not wait for the
// save; a failed save raises an error message but does not put the old value back.
void LabelSettingsPage::set(const LabelSettings::Changes &changes)
{
    // Before load() has finished there is no record to change.
    if (!m_settings)
        return;
    m_settings = m_settings->copyWith(changes);
    render();
    updatePreview();
    const QPointer<LabelSettingsPage> self(this);
    // The lambda captures nothing and takes everything as parameters, because a coroutine copies
    // its parameters into its own frame while captures would be lost with the temporary lambda.
    // The settings go by value, so a later change does not alter a save already running.
    [](PrinterService &printer, LabelSettings settings, QPointer<LabelSettingsPage> page) -> QCoro::Task<> {
        try {
            co_await printer.saveLabelSettings(std::move(settings));
        } catch (...) {
            // The error needs a page to appear on; if that has closed, the failure is dropped.
            if (!Layers::isClosed(page))
                showError(page, std::current_exception());
        }
    }(m_printer, *m_settings, self);
}

// Builds a whole new frame, either the skeleton or the list with its preview, and puts it in place
// of the current one. The list stays empty until render() fills it at the end; the preview stays
// empty until the caller runs updatePreview().
void LabelSettingsPage::build()
{
    m_language = l10nOf(this).language();
    const SettingsPrintTexts texts(l10nOf(this));
    // Both pointers belong to the frame about to be replaced. Null makes render() and
    // updatePreview() return early while only the skeleton is up.
    m_list = nullptr;
    m_preview = nullptr;
    QWidget *body = nullptr;
    if (!m_settings) {
        auto *loading = new QWidget;
        auto *column = new QVBoxLayout(loading);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(new SkeletonRows(6));
        column->addStretch(1);
        body = loading;
    } else {
        body = new QWidget;
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(16);
        m_list = new QScrollArea;
        m_list->setObjectName(QStringLiteral("labelSettingsList"));
        m_list->setWidgetResizable(true);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->viewport()->setAutoFillBackground(false);
        // The list takes all the width left over by the preview panel, which is fixed.
        row->addWidget(m_list, 1);

        auto *panel = new QWidget;
        panel->setObjectName(QStringLiteral("labelPreviewPanel"));
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(QStringLiteral("#labelPreviewPanel { background: %1; border: 1px solid %2;"
                                            " border-radius: 12px; }")
                                 .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::border)));
        panel->setFixedWidth(kPreviewWidth);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 8, 0, 8);
        m_preview = new PdfPreview;
        m_preview->viewport()->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::css(AppColors::white)));
        panelLayout->addWidget(m_preview);
        row->addWidget(panel);
        // The new preview holds no document yet. With the old key kept, updatePreview() would take
        // unchanged settings as already drawn and leave it blank.
        m_previewKey.clear();
    }
    PageScaffold::Params frame;
    frame.title = texts.stickersTitle();
    frame.icon = AppIcons::print;
    frame.body = body;
    frame.maxWidth = kMaxWidth;
    auto *next = new PageScaffold(std::move(frame));
    if (m_frame) {
        m_root->removeWidget(m_frame);
        // Hidden at once because deleteLater() waits for the event loop, and the old frame would
        // otherwise stay visible until then.
        m_frame->hide();
        m_frame->deleteLater();
    }
    m_frame = next;
    m_root->addWidget(next);
    if (m_settings)
        render();
}

// Rebuilds the controls from m_settings instead of updating them one by one, so chips, switches
// and the optional flip row always match the stored values.
void LabelSettingsPage::render()
{
    if (!m_list || !m_settings)
        return;
    // Read before the old content is taken out, so that the rebuilt list can return to the same
    // place after a tap.
    const int scrolled = m_list->verticalScrollBar()->value();
    // The old list goes later: the tap that changed a setting is still running inside it.
    if (QWidget *old = m_list->takeWidget()) {
        // takeWidget() hands ownership back, so the old list has to be deleted here.
        old->hide();
        old->deleteLater();
    }
    m_list->setWidget(settingsList());
    m_list->verticalScrollBar()->setValue(scrolled);
}

void LabelSettingsPage::updatePreview()
{
    // Settings, brand and preview widget arrive at different times; the call that finds all three
    // draws the document.
    if (!m_preview || !m_settings || !m_brand)
        return;
    const QString key = LabelSettingsEdit::previewKey(*m_settings);
    // Skips building the document again when the change does not affect the key.
    if (key == m_previewKey)
        return;
    // Stored before the document is built, so settings that fail to build leave an empty preview
    // and are not tried again until the key changes.
    m_previewKey = key;
    const SettingsPrintTexts texts(l10nOf(this));
    try {
        m_preview->setDocument(buildLabelsPdf(*m_brand, {testSticker()}, texts.stickerCurrency(), *m_settings));
    } catch (...) {
        m_preview->setDocument({});
    }
}

// Creates the full column of controls for the current settings; render() calls it after each
// change. The handlers capture `this` and not `current`, so they work on the settings as they are
// when the user acts.
QWidget *LabelSettingsPage::settingsList()
{
    const AppLocalizations &l10n = l10nOf(this);
    const SettingsPrintTexts texts(l10n);
    const LabelSettings &current = *m_settings;
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 16);
    column->setSpacing(12);

    // In Arabic the size keeps its written order (width first), held left to right.
    const bool arabic = ArabicCheck::isArabic(l10n);
    // The embedding opens before the width and closes before the unit, so only the numbers are
    // held left to right. A size of 50 by 30 reads as 50×30 followed by the unit.
    const QString open = arabic ? QStringLiteral("\u202A") : QString();
    const QString close = arabic ? QStringLiteral("\u202C") : QString();
    QList<std::pair<QString, bool>> sizes;
    // Width and height must both match for a chip to be selected; a stored size outside the
    // offered ones selects none.
    for (const auto &size : StickerFit::kOfferedSizes)
        sizes << std::pair{QStringLiteral("%1%2×%3%4 %5")
                               .arg(open)
                               .arg(size.widthMm)
                               .arg(size.heightMm)
                               .arg(close, texts.mm()),
                           size.widthMm == current.widthMm && size.heightMm == current.heightMm};
    column->addWidget(PrintPageParts::card(texts.stickerSize(), labelChipRow(QStringLiteral("stickerSize"), sizes, [this](int index) {
        // The chips were added in the table's order, so a chip's index is also its row in the
        // table.
        const auto &size = StickerFit::kOfferedSizes[index];
        set({.widthMm = size.widthMm, .heightMm = size.heightMm});
    })));

    QList<std::pair<QString, bool>> templates;
    for (const LabelTemplate::Value value : LabelTemplate::kAll)
        templates << std::pair{LabelTemplate(value).label(l10n), current.template_ == value};
    column->addWidget(PrintPageParts::card(
        texts.stickerTemplate(), labelChipRow(QStringLiteral("stickerTemplate"), templates, [this](int index) {
            set({.template_ = LabelTemplate(LabelTemplate::kAll[std::size_t(index)])});
        })));

    auto *fields = new QWidget;
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(4);
    // Each switch supplies a function that turns its new state into a change naming one field, so
    // the other settings keep their values.
    const auto addSwitch = [&](const char *name, const QString &title, bool on,
                               std::function<LabelSettings::Changes(bool)> change) {
        auto *row = new SwitchRow(title);
        row->setObjectName(QLatin1String(name));
        // Set before the signal is connected; the other way round, filling in a stored value would
        // count as a user's change and start a save and another rebuild.
        row->setChecked(on);
        connect(row, &SwitchRow::toggled, this, [this, change](bool value) { set(change(value)); });
        fieldColumn->addWidget(row);
    };
    addSwitch("showName", texts.stickerName(), current.showName, [](bool on) { return LabelSettings::Changes{.showName = on}; });
    addSwitch("showPrice", texts.stickerPrice(), current.showPrice, [](bool on) { return LabelSettings::Changes{.showPrice = on}; });
    addSwitch("showSku", texts.stickerSku(), current.showSku, [](bool on) { return LabelSettings::Changes{.showSku = on}; });
    addSwitch("showStore", texts.stickerStore(), current.showStore, [](bool on) { return LabelSettings::Changes{.showStore = on}; });
    column->addWidget(PrintPageParts::card(texts.stickerFields(), fields));

    // The first entry carries no value and stands for using no separate sticker printer.
    QList<AppDropdown::Item> items{{texts.stickerSamePrinter(), std::nullopt, AppIcons::print}};
    std::optional<qint64> chosen;
    for (int index = 0; index < m_printers.size(); ++index) {
        // The item's value is the printer's position in m_printers, which onChanged uses to find
        // the name again.
        items << AppDropdown::Item{m_printers[index], qint64(index), AppIcons::print};
        if (current.printerName && *current.printerName == m_printers[index])
            chosen = index;
    }
    AppDropdown::Params dropdown;
    dropdown.items = items;
    dropdown.selected = chosen;
    dropdown.onChanged = [this](const AppDropdown::Value &value) {
        // Anything but a valid position clears the printer: with two printers, 0 and 1 choose a
        // name, while no value or 2 clears it.
        if (!value || *value < 0 || *value >= m_printers.size())
            set({.clearPrinter = true});
        else
            set({.printerName = m_printers[int(*value)]});
    };
    auto *printer = new AppDropdown(std::move(dropdown));
    printer->setObjectName(QStringLiteral("stickerPrinter"));
    column->addWidget(PrintPageParts::card(texts.stickerPrinter(), printer));

    auto *path = new QWidget;
    auto *pathColumn = new QVBoxLayout(path);
    pathColumn->setContentsMargins(0, 0, 0, 0);
    pathColumn->setSpacing(8);
    QList<std::pair<QString, bool>> paths;
    for (const LabelDirect::Value value : LabelDirect::kAll)
        paths << std::pair{LabelDirect(value).label(l10n), current.direct == value};
    pathColumn->addWidget(labelChipRow(QStringLiteral("stickerPath"), paths, [this](int index) {
        set({.direct = LabelDirect(LabelDirect::kAll[std::size_t(index)])});
    }));
    pathColumn->addWidget(PrintPageParts::help(texts.stickerPathHelp()));
    // Offered for this path only. Choosing another path goes through set(), whose render makes the
    // row appear or disappear.
    if (current.direct == LabelDirect::tspl) {
        auto *flip = new SwitchRow(texts.stickerFlip());
        flip->setObjectName(QStringLiteral("stickerFlip"));
        flip->setChecked(current.flip);
        connect(flip, &SwitchRow::toggled, this, [this](bool on) { set({.flip = on}); });
        pathColumn->addWidget(flip);
    }
    column->addWidget(PrintPageParts::card(texts.stickerPath(), path));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *test = new QPushButton(texts.stickerTest());
    test->setObjectName(QStringLiteral("stickerTest"));
    test->setIcon(AppIcons::icon(AppIcons::print, AppColors::white));
    AppButtons::confirm(test);
    test->setMinimumHeight(44);
    // Reads m_settings at the moment of the click, so the test prints with what the page shows,
    // even while a save is still running.
    connect(test, &QPushButton::clicked, this, [this] {
        Uncaught::detach(PrintActions(this).printLabels({testSticker()}, m_settings));
    });
    auto *calibrate = new QPushButton(texts.stickerCalibrate());
    calibrate->setObjectName(QStringLiteral("stickerCalibrate"));
    calibrate->setIcon(AppIcons::icon(AppIcons::straighten, AppColors::ink));
    AppButtons::secondary(calibrate);
    calibrate->setMinimumHeight(44);
    // The settings can be dereferenced here because this list is built only once they are loaded,
    // and they are not cleared afterwards.
    connect(calibrate, &QPushButton::clicked, this,
            [this] { Uncaught::detach(PrintActions(this).calibrateLabels(*m_settings)); });
    buttons->addWidget(test, 1);
    buttons->addWidget(calibrate, 1);
    column->addLayout(buttons);
    column->addWidget(PrintPageParts::help(texts.stickerCalibrateHelp()));
    column->addStretch(1);
    return content;
}
