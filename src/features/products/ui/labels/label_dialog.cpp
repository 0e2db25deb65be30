/*
 * Lets a user choose how many stickers each product line gets and what they show, then prints
 * them. showLabelDialog() reads the saved settings and opens LabelDialog over the calling screen;
 * printStickersNow() prints the given jobs without asking. In the dialog, m_jobs and m_settings
 * hold the choices: a change to copies, variant or chips ends in refresh(), while a new line goes
 * through rebuildRows(), since the rows' handlers carry their index. print() works on copies,
 * because the dialog may close while it waits, and checks the codes' fit both before and after
 * missing codes are given.
 */
#include "features/products/ui/labels/label_dialog.h"

#include "core/errors/friendly_error.h"
#include "core/errors/uncaught.h"
#include "core/l10n/bidi.h"
#include "core/network/api_client.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/json.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/navigation.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/script_name.h"
#include "core/widgets/spinner.h"
#include "core/routing/paths.h"
#include "features/products/data/catalog_store.h"
#include "features/products/data/label_items.h"
#include "features/products/ui/labels/texts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// buildRow() gives these names to a row's widgets and refresh() finds them again by name within
// the row.
constexpr const char *kCopiesName = "copies";
constexpr const char *kMinusName = "minus";

QToolButton *labelDialogIconButton(char16_t glyph, const QString &tip, const QColor &color = AppColors::slate)
{
    auto *button = new QToolButton;
    button->setIcon(AppIcons::icon(glyph, color));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    AppButtons::icon(button);
    return button;
}

// The codes of `items` checked for the sticker size they go on as the print will send them.
// A check that cannot run (the encoder missing) holds nothing back: printing reports it.
StickerFit::Report labelDialogFit(const std::vector<LabelItem> &items, const LabelSettings &settings,
                                  const PrintSettings &receipt)
{
    const StickerFit::Path path = StickerFit::pathOf(settings, receipt);
    try {
        return StickerFit::check(items, path.settings, path.leftMm);
    } catch (...) {
        return {};
    }
}

// Compares the flag's text, not its address. A flag without a branch counts as showStore, here and
// in setShown(), so a new chip needs its name in the constructor's list and a branch in both.
bool labelDialogFlag(const LabelSettings &s, const char *flag)
{
    const QByteArray f(flag);
    if (f == "showName")
        return s.showName;
    if (f == "showPrice")
        return s.showPrice;
    if (f == "showSku")
        return s.showSku;
    return s.showStore;
}

} // namespace

LabelDialog::LabelDialog(Params params, OverlayRoute *route, QWidget *parent)
    : QWidget(parent), m_services(params.services), m_screen(params.screen), m_includeCost(params.includeCost),
      m_jobs(std::move(params.jobs)), m_settings(std::move(params.settings)), m_receipt(std::move(params.receipt)),
      m_route(route)
{
    // showLabelDialog() passes no parent, so during construction the texts are looked up through
    // the route. The cast gives both arms of the conditional one type.
    const AppLocalizations &l10n = l10nOf(route ? static_cast<QWidget *>(route) : this);
    const ProductsLabelsTexts texts(l10n);
    setObjectName(QStringLiteral("labelDialog"));
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto *title = new QLabel(texts.labelsTitle());
    title->setFont(AppText::font(18, 700));
    column->addWidget(title);

    // 1. The lines: as tall as they need, scrolling once they are many.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("labelJobs"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lines sit on the dialog's white, not on the page grey of a scrolled view.
    auto *listHost = new QWidget;
    listHost->setObjectName(QStringLiteral("labelJobsList"));
    const QString white = AppColors::css(AppColors::white);
    scroll->viewport()->setStyleSheet(QStringLiteral("background: %1;").arg(white));
    listHost->setStyleSheet(QStringLiteral("#labelJobsList { background: %1; }").arg(white));
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(4);
    scroll->setWidget(listHost);
    column->addWidget(scroll);
    m_scroll = scroll;

    // 2. Divider.
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::css(AppColors::border)));
    column->addWidget(divider);

    // 3. What the sticker prints; the barcode always does.
    auto *chipHost = new QWidget;
    auto *flow = new FlowLayout(chipHost, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Not added to m_chips, so refresh() leaves it selected and disabled whatever the settings
    // say.
    auto *barcodeChip = new ChoiceChip(texts.labelsBarcodeChip());
    barcodeChip->setSelected(true);
    barcodeChip->setEnabled(false);
    flow->addWidget(barcodeChip);
    const QList<QPair<const char *, QString>> flags = {{"showName", texts.labelsName()},
                                                       {"showPrice", texts.labelsPrice()},
                                                       {"showSku", texts.labelsSku()},
                                                       {"showStore", texts.labelsStore()}};
    for (const auto &[flag, label] : flags) {
        auto *chip = new ChoiceChip(label);
        chip->setObjectName(QString::fromLatin1(flag));
        // Points at a string literal, which outlives the local list, so the handler may keep it. A
        // click asks setShown() for the opposite of the chip's present state, and refresh() then
        // sets the chip from m_settings.
        const char *key = flag;
        connect(chip, &QPushButton::clicked, this, [this, chip, key] { setShown(key, !chip->isSelected()); });
        flow->addWidget(chip);
        m_chips.append({flag, chip});
    }
    column->addWidget(chipHost);

    // 4. Template and the size, which leads to the label settings.
    auto *templateRow = new QHBoxLayout;
    templateRow->setSpacing(12);
    QList<AppDropdown::Item> templates;
    for (const LabelTemplate t : LabelTemplate::kAll)
        templates.append({t.label(l10n), qint64(LabelTemplate::Value(t))});
    // Changes only the template held in m_settings; like the chips, the choice is stored when
    // print() runs. An empty value is ignored.
    auto *templateBox = new AppDropdown({.label = texts.labelsTemplate(),
                                         .items = templates,
                                         .selected = qint64(LabelTemplate::Value(m_settings.template_)),
                                         .onChanged = [this](const AppDropdown::Value &v) {
                                             if (v)
                                                 m_settings = m_settings.copyWith(
                                                     {.template_ = LabelTemplate(LabelTemplate::Value(*v))});
                                         }});
    templateBox->setObjectName(QStringLiteral("labelTemplate"));
    templateRow->addWidget(templateBox, 1);
    // Width first whichever way the line runs, as the sticker sizes are written everywhere.
    const QString size = Bidi::isolatedLtr(QStringLiteral("%1×%2").arg(m_settings.widthMm).arg(m_settings.heightMm));
    m_size = new QPushButton(AppIcons::icon(AppIcons::straighten, AppColors::brand), size + u' ' + texts.labelsMm());
    m_size->setObjectName(QStringLiteral("labelSize"));
    AppButtons::ghost(m_size);
    m_size->setCursor(Qt::PointingHandCursor);
    // The screen is copied to a local before the pop, because the dialog may be gone once its
    // route closes and the push still needs the screen.
    connect(m_size, &QPushButton::clicked, this, [this] {
        QPointer<QWidget> screen = m_screen;
        if (m_route)
            m_route->pop(false);
        if (screen)
            Nav::push(screen, Paths::of(Paths::kLabels));
    });
    templateRow->addWidget(m_size, 0, Qt::AlignBottom);
    column->addLayout(templateRow);

    // Before Print: the lines whose codes this sticker size cannot carry.
    m_fit = new QLabel;
    m_fit->setObjectName(QStringLiteral("labelFitWarning"));
    m_fit->setWordWrap(true);
    m_fit->setFont(AppText::font(13, 500));
    const QColor tint = AppColors::mix(AppColors::white, AppColors::red, 0.08);
    m_fit->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 8px 10px;")
                             .arg(AppColors::css(AppColors::red), AppColors::css(tint)));
    m_fit->hide();
    column->addWidget(m_fit);

    // 5. Actions.
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(texts.labelsCancel());
    m_cancel->setObjectName(QStringLiteral("labelCancel"));
    AppButtons::ghost(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_route)
            m_route->pop(false);
    });
    actions->addWidget(m_cancel);
    // The caption is left empty because refresh() writes it with the number of stickers. The
    // button has a layout of its own that holds the spinner at its leading edge; refresh() takes
    // the icon away while the spinner shows.
    m_print = new QPushButton(AppIcons::icon(AppIcons::print, Qt::white), QString());
    ScriptName::set(m_print, QStringLiteral("labelPrint"));
    AppButtons::confirm(m_print);
    auto *printRow = new QHBoxLayout(m_print);
    printRow->setContentsMargins(10, 0, 10, 0);
    m_spinner = new Spinner(16, 2, Qt::white);
    m_spinner->hide();
    printRow->addWidget(m_spinner, 0, Qt::AlignLeading | Qt::AlignVCenter);
    printRow->addStretch(1);
    connect(m_print, &QPushButton::clicked, this, [this] { Uncaught::detach(print()); });
    actions->addWidget(m_print);
    column->addLayout(actions);

    // Has to come last: it ends in refresh(), which touches the chips, the fit warning, both
    // buttons and the spinner.
    rebuildRows();
}

int LabelDialog::total() const
{
    int sum = 0;
    for (const LabelJob &job : m_jobs)
        sum += job.copies;
    return sum;
}

// A line counts only while it has copies and once its code is known, from the product or from
// m_givenCodes. A product without a code therefore does not hold Print back at first; print()
// checks again when the code exists.
StickerFit::Report LabelDialog::fitReport() const
{
    std::vector<LabelItem> known;
    for (const LabelJob &job : m_jobs) {
        std::optional<QString> code = job.product.mainBarcode();
        if (!code && m_givenCodes.contains(job.product.id()))
            code = m_givenCodes.value(job.product.id());
        if (!code || job.copies <= 0)
            continue;
        // Named as the sticker will be: a chosen size / colour prints its own name.
        const QString name = job.variant ? job.variant->displayName() : job.product.displayName();
        known.push_back(LabelItem{name, *code, 0, std::nullopt, job.copies});
    }
    return labelDialogFit(known, m_settings, m_receipt);
}

// A line may go down to zero copies and stays in the list. The guard looks at the count before the
// step, which is enough for the steps of one that the buttons send. No row moves, so refresh()
// will do.
void LabelDialog::changeCopies(int index, int delta)
{
    if (m_busy || index < 0 || index >= m_jobs.size())
        return;
    LabelJob &job = m_jobs[index];
    if (delta < 0 && job.copies <= 0)
        return;
    job.copies += delta;
    refresh();
}

void LabelDialog::addAnother(int index)
{
    if (m_busy || index < 0 || index >= m_jobs.size())
        return;
    m_jobs.insert(index + 1, LabelJob{m_jobs.at(index).product, 1, std::nullopt});
    rebuildRows();
}

void LabelDialog::chooseVariant(int index, std::optional<qint64> variantId)
{
    if (index < 0 || index >= m_jobs.size())
        return;
    LabelJob &job = m_jobs[index];
    // Cleared first, so no id, or one the product does not have, leaves the line without a
    // variant.
    job.variant.reset();
    if (variantId)
        for (const Product &variant : job.product.variants())
            if (variant.id() == *variantId)
                job.variant = variant;
    // A line that will not scan is named as its sticker: the chosen size / colour's name.
    refresh();
}

void LabelDialog::setShown(const char *flag, bool on)
{
    const QByteArray f(flag);
    LabelSettings::Changes changes;
    if (f == "showName")
        changes.showName = on;
    else if (f == "showPrice")
        changes.showPrice = on;
    else if (f == "showSku")
        changes.showSku = on;
    else
        changes.showStore = on;
    m_settings = m_settings.copyWith(changes);
    refresh();
}

void LabelDialog::rebuildRows()
{
    for (QWidget *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    // A deleted widget leaves its layout by itself, so what is still taken out here is the stretch
    // of the last build; left in, it would sit above the new rows.
    while (QLayoutItem *item = m_list->takeAt(0))
        delete item;
    for (int i = 0; i < m_jobs.size(); ++i) {
        QWidget *row = buildRow(i);
        m_list->addWidget(row);
        m_rows.append(row);
    }
    m_list->addStretch(1);
    // As tall as the lines need, up to the point where they scroll.
    int height = 0;
    // Three rows of 50 with the spacing of 4 give 3 × 54 = 162. The floor of 1 below covers a list
    // without lines.
    for (QWidget *row : std::as_const(m_rows))
        height += row->sizeHint().height() + m_list->spacing();
    m_scroll->setFixedHeight(std::min(std::max(height, 1), kListMaxHeight));
    refresh();
}

// The index is fixed in the row's handlers, so a row holds good only while m_jobs keeps its order.
// The copies label is left blank here; refresh() has to run afterwards to fill it.
QWidget *LabelDialog::buildRow(int index)
{
    const ProductsLabelsTexts texts(l10nOf(m_route ? static_cast<QWidget *>(m_route.data()) : this));
    const LabelJob &job = m_jobs.at(index);
    const Product &product = job.product;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("labelJob"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *name = new ElidedLabel(product.displayName());
    name->setFont(AppText::font(14, 600));
    text->addWidget(name);
    if (product.isGroup()) {
        auto *variants = new QComboBox;
        variants->setObjectName(QStringLiteral("labelVariant"));
        // This first entry carries no data, so choosing it gives an invalid QVariant, which the
        // handler turns into no variant. findData() returns -1 for a variant that is not listed,
        // and max(0, ...) falls back to this entry.
        variants->addItem(texts.labelsNoVariant());
        for (const Product &variant : product.variants())
            variants->addItem(variant.optionLabel(), variant.id());
        if (job.variant)
            variants->setCurrentIndex(std::max(0, variants->findData(job.variant->id())));
        variants->setMinimumContentsLength(10);
        connect(variants, &QComboBox::activated, this, [this, index, variants](int at) {
            const QVariant data = variants->itemData(at);
            chooseVariant(index, data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt);
        });
        text->addWidget(variants, 0, Qt::AlignLeading);
    } else {
        // The amber note is for a product with neither a code nor a parent. One with a parent and
        // no code shows an empty line in the muted colour.
        const bool none = !product.mainBarcode() && !product.parentId();
        auto *code = new QLabel(none ? texts.labelsNoBarcode() : product.mainBarcode().value_or(QString()));
        code->setObjectName(QStringLiteral("labelCode"));
        code->setFont(AppText::font(12));
        code->setStyleSheet(
            QStringLiteral("color: %1;").arg(AppColors::css(none ? AppColors::Tone::amber : AppColors::muted)));
        text->addWidget(code);
    }
    line->addLayout(text, 1);

    if (product.isGroup()) {
        QToolButton *another = labelDialogIconButton(AppIcons::addCircle, texts.labelsAnotherVariant(), AppColors::brand);
        another->setObjectName(QStringLiteral("labelAnother"));
        connect(another, &QToolButton::clicked, this, [this, index] { addAnother(index); });
        line->addWidget(another);
    }
    QToolButton *minus = labelDialogIconButton(AppIcons::remove, texts.labelsFewer());
    minus->setObjectName(QString::fromLatin1(kMinusName));
    connect(minus, &QToolButton::clicked, this, [this, index] { changeCopies(index, -1); });
    line->addWidget(minus);
    auto *copies = new QLabel;
    copies->setObjectName(QString::fromLatin1(kCopiesName));
    copies->setFont(AppText::font(15, 700));
    copies->setAlignment(Qt::AlignCenter);
    copies->setMinimumWidth(28);
    line->addWidget(copies);
    QToolButton *plus = labelDialogIconButton(AppIcons::add, texts.labelsMore());
    plus->setObjectName(QStringLiteral("plus"));
    connect(plus, &QToolButton::clicked, this, [this, index] { changeCopies(index, 1); });
    line->addWidget(plus);
    return row;
}

// Brings the widgets in line with the jobs, the chips' flags and m_busy, so it has to follow a
// change to any of these. Print is enabled only with a total other than zero, no print under way
// and a report in which all codes fit.
void LabelDialog::refresh()
{
    const ProductsLabelsTexts texts(l10nOf(m_route ? static_cast<QWidget *>(m_route.data()) : this));
    for (int i = 0; i < m_rows.size() && i < m_jobs.size(); ++i) {
        const int copies = m_jobs.at(i).copies;
        if (auto *label = m_rows.at(i)->findChild<QLabel *>(QString::fromLatin1(kCopiesName)))
            label->setText(QString::number(copies));
        if (auto *minus = m_rows.at(i)->findChild<QToolButton *>(QString::fromLatin1(kMinusName)))
            minus->setEnabled(copies > 0 && !m_busy);
    }
    for (const auto &[flag, chip] : std::as_const(m_chips))
        chip->setSelected(labelDialogFlag(m_settings, flag));
    const int sum = total();
    const StickerFit::Report fit = fitReport();
    showFit(fit);
    m_print->setText(texts.labelsPrint(sum));
    m_print->setEnabled(!m_busy && sum != 0 && fit.allFit());
    m_cancel->setEnabled(!m_busy);
    m_spinner->setVisible(m_busy);
    m_print->setIcon(m_busy ? QIcon() : AppIcons::icon(AppIcons::print, Qt::white));
}

void LabelDialog::showFit(const StickerFit::Report &fit)
{
    const AppLocalizations &l10n = l10nOf(m_route ? static_cast<QWidget *>(m_route.data()) : this);
    m_fit->setVisible(!fit.allFit());
    if (fit.allFit()) {
        m_fit->clear();
        return;
    }
    m_fit->setText(stickerFitText(l10n, fit) + QLatin1Char('\n') + ProductsLabelsTexts(l10n).labelsFitHint());
    // print() calls this after refresh() with a report on the finished items, which can fail where
    // the one in refresh() passed. Turning the button off here keeps it off in that case.
    m_print->setEnabled(false);
}

bool LabelDialog::stillShown() const
{
    return m_route && m_route->isOpen();
}

QCoro::Task<> LabelDialog::print()
{
    // m_busy is set before the first co_await, so a second call returns here while the first is
    // still waiting.
    if (m_busy || total() == 0 || !m_services || !fitReport().allFit())
        co_return;
    // Has to be asked after each co_await before a member is touched: it turns null once the
    // dialog is deleted.
    QPointer<LabelDialog> self(this);
    m_busy = true;
    refresh();
    // What the steps need is copied first: the dialog may be closed while they run.
    AppServices *services = m_services;
    const QPointer<QWidget> screen = m_screen;
    const QList<LabelJob> jobs = m_jobs;
    const LabelSettings settings = m_settings;
    std::vector<LabelItem> items;
    try {
        // The items are made first, then the settings are stored, both before anything is printed.
        // If making the items fails, the chosen flags and template stay unsaved.
        QCoro::Task<std::vector<LabelItem>> making = labelItems(*services->api, *services->catalog, m_includeCost, jobs);
        items = co_await std::move(making);
        QCoro::Task<void> storing = services->printer->saveLabelSettings(settings);
        co_await std::move(storing);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        m_busy = false;
        refresh();
        if (stillShown())
            showError(this, failure);
        co_return;
    }
    // Closing the dialog while the codes are being made calls the print off, though the settings
    // are stored by then.
    if (!self || !stillShown() || !screen)
        co_return;
    // Codes given just now stay known to the lines, which then go on naming any that will not
    // scan. Items come one per line with copies, in order.
    std::size_t next = 0;
    // With copies 2, 0 and 1 there are two items: the first line takes item 0, the second is
    // passed over, the third takes item 1. Moving next for a line without copies would give the
    // later codes to the wrong products.
    for (const LabelJob &job : jobs) {
        if (job.copies <= 0 || next >= items.size())
            continue;
        if (!job.product.mainBarcode())
            m_givenCodes.insert(job.product.id(), items[next].barcode);
        ++next;
    }
    // Lines without a code were left out of the check at the top, so the finished items are
    // checked here. The order matters: refresh() unlocks the dialog and shows the fit it finds
    // from the lines, then showFit() puts this report over it.
    if (const StickerFit::Report fit = labelDialogFit(items, settings, m_receipt); !fit.allFit()) {
        m_busy = false;
        refresh();
        showFit(fit);
        co_return;
    }
    // The outcome is told on the screen: the dialog is gone by the time a printer answers.
    const PrintActions actions(screen);
    QCoro::Task<void> printing = actions.printLabels(std::move(items), settings);
    co_await std::move(printing);
    // The dialog may have been closed during the printing, so both are asked again. The route
    // closes with true here, where Cancel gives false.
    if (self && stillShown())
        m_route->pop(true);
}

QCoro::Task<> showLabelDialog(QWidget *screen, QList<LabelJob> jobs)
{
    // The screen may be deleted during a wait, which a raw pointer would not show, so it is
    // watched from before the first co_await. jobs is taken by value so that the coroutine owns
    // its list.
    QPointer<QWidget> caller(screen);
    AppScope *scope = scopeOf(screen);
    if (!scope || !scope->services())
        co_return;
    AppServices *services = scope->services();
    const bool includeCost = can(screen, QStringLiteral("products.view_cost"));
    // Not caught here: the dialog is built from these settings, so a failure goes to the caller,
    // while the receipt settings below have a fallback.
    QCoro::Task<LabelSettings> reading = services->printer->labelSettings();
    const LabelSettings settings = co_await std::move(reading);
    PrintSettings receipt;
    try {
        QCoro::Task<PrintSettings> receiptReading = services->printer->settings();
        receipt = co_await std::move(receiptReading);
    } catch (...) {
        // Only the dialog's early word on the codes reads them; printing reads them again and
        // reports a failure there.
        receipt = PrintSettings{};
    }
    // The user may have left the screen during the two reads, and no dialog is opened over one
    // that is closed or hidden.
    if (Layers::isClosed(caller) || !caller->isVisible())
        co_return;
    OverlayRoute::Options options;
    options.minWidth = LabelDialog::kWidth;
    options.maxWidth = LabelDialog::kWidth;
    LabelDialog::Params params{services, caller, includeCost, std::move(jobs), settings, receipt};
    auto outcome = Dialogs::open(caller, [params](OverlayRoute &route) -> QWidget * {
        return new LabelDialog(params, &route);
    }, options);
    if (!outcome)
        co_return;
    // The awaiter is given a plain pointer, so outcome has to live until the wait ends. Whether
    // the dialog printed or was cancelled is not passed on.
    OverlayAwaiter waiting{outcome.get()};
    co_await waiting;
}

// Label settings are neither read nor passed on here: printLabels() gets the items alone. Nor is
// the codes' fit checked beforehand, as it is in the dialog.
QCoro::Task<> printStickersNow(QWidget *screen, QList<LabelJob> jobs)
{
    QPointer<QWidget> caller(screen);
    AppScope *scope = scopeOf(screen);
    if (!scope || !scope->services())
        co_return;
    AppServices *services = scope->services();
    const bool includeCost = can(screen, QStringLiteral("products.view_cost"));
    std::vector<LabelItem> items;
    try {
        QCoro::Task<std::vector<LabelItem>> making = labelItems(*services->api, *services->catalog, includeCost, jobs);
        items = co_await std::move(making);
    } catch (...) {
        if (!Layers::isClosed(caller))
            showError(caller, std::current_exception());
        co_return;
    }
    // With no items, or with the screen closed during the wait, nothing goes on to printing.
    if (Layers::isClosed(caller) || items.empty())
        co_return;
    const PrintActions actions(caller);
    QCoro::Task<void> printing = actions.printLabels(std::move(items));
    co_await std::move(printing);
}
