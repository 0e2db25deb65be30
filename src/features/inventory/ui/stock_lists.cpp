/*
 * Turns rows of the stock endpoints into cards and sets up the paged lists that show them.
 * StockList::makeList picks, by kind, a path, a toolbar and one of the StockRowViews builders,
 * which then receives a context widget and a row for each card. A builder reads the row, mostly
 * through StockRows, chooses the tone and the figures, hands the texts to FinanceCard and names
 * the card after the row's id. The builders keep no state, so a card shows its row as it stood
 * when the card was built.
 */
#include "features/inventory/ui/stock_lists.h"

#include "core/auth/session.h"
#include "core/l10n/bidi.h"
#include "core/l10n/invoice_labels.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/script_name.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/finance_card.h"
#include "features/inventory/data/stock_rows.h"
#include "features/inventory/texts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// These code points lie in Unicode's private use area, so they draw a picture only in an icon
// font.
constexpr char16_t kStockInIcon = 0xE0B5;      // south-west arrow
constexpr char16_t kStockOutIcon = 0xE0B2;     // north-east arrow
constexpr char16_t kStockBusyCalendar = 0xE615; // event busy
constexpr char16_t kStockDocIcon = 0xE873;     // description
constexpr char16_t kStockLevelIcon = 0xE1DB;   // storage
constexpr int kStockExpiringGap = 8;
const QColor kStockGreen(0x16, 0xA3, 0x4A);
const QColor kStockRed(0xDC, 0x26, 0x26);
const QColor kStockSlate(0x47, 0x55, 0x69);
const QColor kStockTeal(0x13, 0x92, 0x8C);

// Null becomes a JSON null, the value of the "all" chips, and a word becomes a JSON string. The
// bytes are read as Latin-1, so this suits plain keys such as "transfer", not translated text.
json::value stockChipValue(const char *value)
{
    return value ? json::value(Json::jstr(QString::fromLatin1(value))) : json::value(nullptr);
}

// Two lines aligned to the end: a figure over a smaller line or widget.
QWidget *stockEndColumn(QWidget *top, QWidget *bottom)
{
    // The box has no parent yet and adopts both widgets as they are added, so whoever places the
    // box takes over the whole column.
    auto *box = new QWidget;
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(top, 0, Qt::AlignTrailing);
    if (bottom)
        lines->addWidget(bottom, 0, Qt::AlignTrailing);
    return box;
}

QLabel *stockFigure(const QString &text, const QColor &color, int weight)
{
    auto *label = new QLabel(text);
    // The app's figures are equal-width already, so quantities line up down the list.
    label->setFont(AppText::font(14, weight));
    // A signed figure reads left to right in either language: "-3", never "3-".
    label->setLayoutDirection(Qt::LeftToRight);
    // Changes a copy of the label's palette, so the roles other than the text colour stay as they
    // were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // With the direction fixed to left to right above, the trailing side is the right edge inside
    // the label, in Arabic too.
    label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

QString stockIdOf(const json::object &row)
{
    return Json::text(row, "id");
}

} // namespace

namespace StockRowViews {

QWidget *level(QWidget *context, const json::object &row)
{
    const StockRows::Level texts = StockRows::level(row);
    QString subtitle = texts.warehouse;
    if (texts.includesVariants)
        subtitle += QStringLiteral("  \u2022  ") + InventoryTexts(l10nOf(context)).totalInclVariants();
    // Becomes either a red chip or a plain label around the same total. The two carry different
    // object names, so a lookup by name also tells whether the row is low.
    QWidget *end = nullptr;
    if (texts.low) {
        auto *chip = new StatusChip(Fmt::qty(texts.total), kStockRed);
        chip->setObjectName(QStringLiteral("lowChip"));
        end = chip;
    } else {
        end = stockFigure(Fmt::qty(texts.total), AppColors::text, 600);
        end->setObjectName(QStringLiteral("total"));
    }
    QWidget *card = FinanceCard::make({.icon = kStockLevelIcon,
                                       .iconColor = AppColors::brand,
                                       .title = texts.title,
                                       .titleWeight = 700,
                                       .subtitle = {subtitle},
                                       .trailing = end,
                                       .framed = false});
    ScriptName::set(card, QStringLiteral("level:") + stockIdOf(row));
    return card;
}

QWidget *movement(QWidget *context, const json::object &row)
{
    const StockRows::Movement texts = StockRows::movement(row);
    // One flag picks both the tone and the icon, so the arrow and the colour cannot disagree.
    const QColor tone = texts.incoming ? kStockGreen : kStockRed;
    const QString kind = InvoiceLabels::movementType(l10nOf(context), texts.type);
    QLabel *quantity = stockFigure(texts.quantityText, tone, 700);
    quantity->setObjectName(QStringLiteral("quantity"));
    QLabel *balance = stockFigure(QStringLiteral("= ") + Fmt::qty(texts.balanceAfter), kStockSlate, 400);
    // Replaces the font set by stockFigure, which makes the balance smaller (12) than the quantity
    // above it (14).
    balance->setFont(AppText::font(12));
    balance->setObjectName(QStringLiteral("balance"));
    QWidget *card = FinanceCard::make(
        {.icon = texts.incoming ? kStockInIcon : kStockOutIcon,
         .iconColor = tone,
         .title = texts.product,
         .titleWeight = 700,
         .subtitle = {kind + QStringLiteral(" \u2022 ") + texts.warehouse + QStringLiteral(" \u2022 ") + texts.user,
                      Fmt::dateTime(texts.createdAt)},
         .trailing = stockEndColumn(quantity, balance),
         .framed = false});
    ScriptName::set(card, QStringLiteral("movement:") + stockIdOf(row));
    return card;
}

// Takes the moment from the caller instead of reading a clock, so the same row and `now` give the
// same card. The days are counted once, and both the chip's number and its tone come from that
// count.
QWidget *expiring(QWidget *context, const json::object &row, const QDateTime &now)
{
    const InventoryTexts t(l10nOf(context));
    const int days = StockRows::daysLeft(row, now);
    const QColor tone = StockRows::expiryTone(days);
    const QString batch = Json::text(row, "batch_no");
    const QString warehouse = Json::text(asMap(row.if_contains("warehouse")), "name");
    QLabel *quantity = stockFigure(Fmt::qty(Fmt::toDouble(row.if_contains("quantity"))), AppColors::text, 700);
    // Through the number format, so that a past expiry keeps its minus on the left in Arabic.
    auto *chip = new StatusChip(t.daysLeft(Fmt::qty(days)), tone);
    chip->setObjectName(QStringLiteral("daysLeft"));
    // An empty date is passed on as "no value" below, so the date format is never handed an empty
    // string to read.
    const QString expires = Json::text(row, "expires_at");
    QWidget *card = FinanceCard::make(
        {.icon = kStockBusyCalendar,
         .iconColor = tone,
         .title = Json::text(asMap(row.if_contains("product")), "name"),
         .titleWeight = 700,
         .subtitle = {t.batchNo() + QStringLiteral(": ") + (batch.isEmpty() ? QStringLiteral("-") : batch)
                          + QStringLiteral(" \u2022 ") + warehouse,
                      t.expiresOn() + QStringLiteral(": ")
                          + Fmt::date(expires.isEmpty() ? std::nullopt : std::optional<QString>(expires))},
         .trailing = stockEndColumn(quantity, chip),
         .framed = false});
    ScriptName::set(card, QStringLiteral("batch:") + stockIdOf(row));
    return card;
}

// Maps a document type to its translated title. A type not listed here comes back unchanged, so
// its card shows the raw key instead of a blank title.
QString documentTypeLabel(QWidget *context, const QString &type)
{
    const InventoryTexts t(l10nOf(context));
    if (type == QLatin1String("transfer"))
        return t.transferTitle();
    if (type == QLatin1String("adjustment"))
        return t.adjustmentTitle();
    if (type == QLatin1String("opening"))
        return t.openingBalance();
    return type;
}

QWidget *document(QWidget *context, const json::object &row)
{
    const StockRows::Document texts = StockRows::document(row);
    // A document with one warehouse shows just its name. With a second one, the two are joined for
    // the layout direction of `context`, so source and destination keep their order in either
    // language.
    QString where = texts.warehouse;
    if (texts.toWarehouse)
        where = Bidi::span(where, *texts.toWarehouse, context->layoutDirection());
    // Number and word are joined without a separator, so any space between them has to be part of
    // the translated text.
    QLabel *count = stockFigure(QString::number(texts.itemsCount) + InventoryTexts(l10nOf(context)).items(),
                                AppColors::text, 600);
    count->setObjectName(QStringLiteral("itemsCount"));
    QWidget *card = FinanceCard::make(
        {.icon = kStockDocIcon,
         .iconColor = kStockTeal,
         .title = documentTypeLabel(context, texts.type) + QStringLiteral(" #") + texts.number,
         .titleWeight = 700,
         .subtitle = {where, texts.user + QStringLiteral(" \u2022 ") + Fmt::dateTime(texts.createdAt)},
         .trailing = count,
         .framed = false});
    ScriptName::set(card, QStringLiteral("document:") + stockIdOf(row));
    return card;
}

} // namespace StockRowViews

// m_kind is set only after the base class is built, and makeList depends on it, so the list cannot
// be made from the base constructor.
StockList::StockList(Kind kind, ApiClient &client, Clock *clock, QWidget *parent)
    : ShownApiList(client, clock, parent), m_kind(kind)
{
}

ApiPagedList *StockList::makeList()
{
    // The texts are looked up once, in the language in force now, and stored in the parameters as
    // finished strings.
    const InventoryTexts t(l10nOf(this));
    ApiPagedList::Params params;
    params.clock = clock();
    params.toolbar.search = true;
    // There is no default case: a new Kind needs a case of its own, or its list is made without a
    // path or a row builder.
    switch (m_kind) {
    case Kind::levels:
        setObjectName(QStringLiteral("stockLevelsList"));
        params.path = QStringLiteral("/stock");
        params.itemBuilder = StockRowViews::level;
        params.toolbar.sorts = {{QStringLiteral("quantity"), t.quantity(), true},
                                {QStringLiteral("updated_at"), t.date(), false}};
        // "All" carries null rather than false, which keeps it distinct from asking for the rows
        // that are not low.
        params.toolbar.chips = ChipFilter{QStringLiteral("low"),
                                          {{stockChipValue(nullptr), t.all()}, {json::value(true), t.lowStock()}}};
        break;
    case Kind::movements:
        setObjectName(QStringLiteral("movementsList"));
        params.path = QStringLiteral("/stock/movements");
        params.itemBuilder = StockRowViews::movement;
        params.toolbar.searchHint = t.searchMovements();
        params.toolbar.sorts = {{QStringLiteral("created_at"), t.date(), false},
                                {QStringLiteral("quantity"), t.quantity(), false}};
        params.toolbar.dates = true;
        break;
    case Kind::expiring: {
        setObjectName(QStringLiteral("expiringList"));
        params.path = QStringLiteral("/stock/expiring");
        // The list's builder takes two arguments, so this adapter supplies the third. It captures
        // the clock pointer, not the StockList, and asks for the time at each row, so a row built
        // after midnight counts from the new day. Without a clock it uses the system time; a given
        // clock must outlive the list.
        params.itemBuilder = [listClock = clock()](QWidget *context, const json::object &row) {
            return StockRowViews::expiring(context, row, listClock ? listClock->now() : QDateTime::currentDateTime());
        };
        params.toolbar.searchHint = t.searchBatches();
        params.toolbar.sorts = {{QStringLiteral("expires_at"), t.expiresOn(), true},
                                {QStringLiteral("quantity"), t.quantity(), false}};
        break;
    }
    case Kind::documents:
        setObjectName(QStringLiteral("documentsList"));
        params.path = QStringLiteral("/stock/documents");
        params.itemBuilder = StockRowViews::document;
        params.toolbar.searchHint = t.searchDocuments();
        params.toolbar.sorts = {{QStringLiteral("created_at"), t.date(), false},
                                {QStringLiteral("number"), t.number(), false}};
        // The values are the same keys documentTypeLabel translates, with the same titles. A new
        // document type belongs in both places, so that the chip and the cards it filters read
        // alike.
        params.toolbar.chips = ChipFilter{QStringLiteral("type"),
                                          {{stockChipValue(nullptr), t.all()},
                                           {stockChipValue("transfer"), t.transferTitle()},
                                           {stockChipValue("adjustment"), t.adjustmentTitle()},
                                           {stockChipValue("opening"), t.openingBalance()}}};
        params.toolbar.dates = true;
        break;
    }
    // The parameters are moved away here, so nothing below may read them; the check that follows
    // goes by m_kind. The list is returned without a parent, for the caller to place.
    auto *list = new ApiPagedList(client(), std::move(params));
    // Only the expiring list gets this gap, below its toolbar, and the toolbar pointer is tested
    // before use.
    if (m_kind == Kind::expiring && list->toolbar())
        list->toolbar()->setContentsMargins(0, 0, 0, kStockExpiringGap);
    return list;
}
