/*
 * Shows one staff history at a time as a paged list, with chips to switch between variants and a
 * date range bar for the dated ones. Choosing a chip or restarting under a new key changes the
 * selection and then rebuilds all three parts from the selected variant, so no list state carries
 * over. The bar reaches the list through its filters, and the variant's own builder draws each
 * row. The row builders at the end make payment and invoice rows, the latter opening the invoice
 * when activated.
 */
#include "features/staff/ui/person_log.h"

#include "core/l10n/invoice_labels.h"
#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/lists/date_range_bar.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "core/widgets/status_chip.h"
#include "features/finance/data/finance_rows.h"
#include "core/widgets/finance_card.h"
#include "features/finance/ui/finance_lists.h"
#include "features/staff/texts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr int kPersonLogChipGap = 6;
constexpr char16_t kPersonLogReturnIcon = 0xE860; // assignment return

// A row that opens something when tapped or when Enter is pressed on it.
class PersonLogTapRow final : public QWidget
{
public:
    // Adding the content to the layout makes this row its parent, so both are destroyed together.
    // Strong focus lets the row be reached by Tab or a click; without focus the key handler below
    // would get no keys.
    PersonLogTapRow(QWidget *content, std::function<void(QWidget *)> onTap)
        : m_onTap(std::move(onTap))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acting on release inside the row lets a press be called off by dragging away. The
        // callback must leave the row alive, because the base handler still runs on it afterwards.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap(this);
        QWidget::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_onTap(this);
            // Returning here keeps the key event accepted; the base handler would ignore it and
            // pass it on to the parent.
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // Receives the row itself, which gives the callback a widget to navigate from.
    std::function<void(QWidget *)> m_onTap;
};

// Plain sales, missing types and unknown ones all fall back to the point of sale icon.
char16_t personLogInvoiceIcon(const QString &type)
{
    if (type == QLatin1String("purchase"))
        return AppIcons::localShipping;
    if (type == QLatin1String("sale_return") || type == QLatin1String("purchase_return"))
        return kPersonLogReturnIcon;
    return AppIcons::pointOfSale;
}

// An empty optional equals neither text, so a missing status is red like an unpaid one.
QColor personLogStatusTone(const std::optional<QString> &status)
{
    if (status == QLatin1String("paid"))
        return AppColors::Tone::green;
    if (status == QLatin1String("partial"))
        return AppColors::Tone::amber;
    return AppColors::Tone::red;
}

} // namespace

// The path alone is not enough, as several variants can read the same path with different queries.
// The written query sets them apart in the list's object name.
QString PersonLog::listIdentity(const LogVariant &variant)
{
    return variant.path + QString::fromUtf8(Json::write(variant.query));
}

PersonLog::PersonLog(ApiClient &client, QList<LogVariant> variants, QString key, QWidget *parent, Clock *clock)
    : QWidget(parent), m_client(client), m_clock(clock), m_variants(std::move(variants)), m_key(std::move(key))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    rebuild();
}

void PersonLog::select(int index)
{
    // Pressing the chosen chip again changes nothing, so the list keeps its page, search and
    // range. The bounds check protects the lookup by index in rebuild.
    if (index == m_selected || index < 0 || index >= m_variants.size())
        return;
    m_selected = index;
    rebuild();
}

// The key alone decides: with an unchanged key the new variants are ignored and the reader's place
// is kept, so a caller that needs them shown must pass a different key.
void PersonLog::restart(const QString &key, QList<LogVariant> variants)
{
    if (key == m_key)
        return;
    m_key = key;
    m_variants = std::move(variants);
    // Reset before rebuilding, since the old index may lie past the end of the new list.
    m_selected = 0;
    rebuild();
}

void PersonLog::rebuild()
{
    // Everything of the previous variant goes: its page, page size, search, sort and range.
    // Later rather than now, since the chip being pressed is among what goes.
    for (QWidget *old : {m_chipRow, static_cast<QWidget *>(m_dateBar), static_cast<QWidget *>(m_list)}) {
        if (old) {
            // Deletion waits for the event loop, so without hiding them first the old widgets
            // would stay visible beside the new ones.
            old->hide();
            old->deleteLater();
        }
    }
    // Cleared before the early return below, so that an empty log holds no pointers to widgets
    // about to be deleted and the next rebuild does not touch them.
    m_chipRow = nullptr;
    m_dateBar = nullptr;
    m_list = nullptr;
    m_chips.clear();
    if (m_variants.isEmpty())
        return;
    const LogVariant &variant = m_variants.at(m_selected);

    // With a single variant there is nothing to choose, so no chip row is made.
    if (m_variants.size() >= 2) {
        m_chipRow = new QWidget;
        m_chipRow->setObjectName(QStringLiteral("logChips"));
        auto *flow = new FlowLayout(m_chipRow, kPersonLogChipGap, kPersonLogChipGap);
        flow->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < m_variants.size(); ++i) {
            auto *chip = new ChoiceChip(m_variants.at(i).label);
            chip->setObjectName(QStringLiteral("logChip:%1").arg(i));
            chip->setSelected(i == m_selected);
            // The index is captured by value because the loop variable is gone by the time of a
            // click. The click leads to a rebuild that discards this very chip.
            connect(chip, &QPushButton::clicked, this, [this, i] { select(i); });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        m_column->addWidget(m_chipRow);
    }

    ApiPagedList::Params params;
    params.path = variant.path;
    params.filters = variant.query;
    params.itemBuilder = variant.row;
    // The search field appears only for variants that bring a hint for it.
    params.toolbar.search = variant.searchHint.has_value();
    params.toolbar.searchHint = variant.searchHint;
    params.toolbar.sorts = variant.sorts;
    params.clock = m_clock;
    // Made before the date bar, whose callback needs it, but added to the column after the bar so
    // that it sits underneath.
    m_list = new ApiPagedList(m_client, std::move(params));
    m_list->setObjectName(QStringLiteral("log:") + listIdentity(variant));

    // The range bar sits outside the list's rebuilt header so that its chosen chip and custom
    // range survive every page the list loads.
    if (variant.dated) {
        // A guarded pointer turns null when the list is destroyed, so a late change from the bar
        // is dropped instead of reaching a dead list.
        QPointer<ApiPagedList> list(m_list);
        m_dateBar = new DateRangeBar({.onChanged =
                                          [list](std::optional<QString> from, std::optional<QString> to) {
                                              if (!list)
                                                  return;
                                              // Both ends are written on every change, with null
                                              // for an open one. Choosing a start without an end
                                              // therefore sends the start and an explicit null, so
                                              // an earlier end is not silently left out of the
                                              // change.
                                              json::object change;
                                              change[ListFilterKey::from] = from ? json::value(Json::jstr(*from))
                                                                                 : json::value(nullptr);
                                              change[ListFilterKey::to] = to ? json::value(Json::jstr(*to))
                                                                             : json::value(nullptr);
                                              list->cubit()->setFilters(change);
                                          },
                                      .initial = DatePreset::all,
                                      .allowAll = true,
                                      .clock = m_clock,
                                      .picker = {}});
        m_dateBar->setObjectName(QStringLiteral("logDates"));
        m_column->addWidget(m_dateBar);
    }
    // The stretch gives the list the height that the chips and the bar leave over.
    m_column->addWidget(m_list, 1);
}

namespace PersonLogRows {

QWidget *paymentRow(QWidget *context, const json::object &row)
{
    return FinanceRowViews::payment(context, row);
}

// Cancellation outranks payment: the total is struck through, the icon is faint and a slate chip
// replaces the payment status, so a cancelled invoice never reads as paid or due.
QWidget *invoiceRow(QWidget *context, const json::object &row)
{
    const AppLocalizations &l10n = l10nOf(context);
    const StaffTexts texts(l10n);
    const bool cancelled = Json::text(row, "status") == QLatin1String("cancelled");
    // An invoice without a named contact is shown as a walk-in customer, so the title does not end
    // in a bare separator.
    QString contact = FinanceRows::nameOf(row, "contact");
    if (contact.isEmpty())
        contact = texts.walkInCustomer();

    auto *trailing = new QWidget;
    auto *lines = new QVBoxLayout(trailing);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    QLabel *total = FinanceCard::figure(Fmt::money(Fmt::toDouble(Json::find(row, "total"))), AppColors::text);
    total->setObjectName(QStringLiteral("total"));
    // Changing a copy of the label's current font keeps the size and weight the figure already
    // has.
    QFont font = total->font();
    font.setStrikeOut(cancelled);
    total->setFont(font);
    lines->addWidget(total, 0, Qt::AlignTrailing);
    const std::optional<QString> status = Json::textOpt(row, "payment_status");
    auto *chip = cancelled ? new StatusChip(texts.cancelledInvoices(), AppColors::Tone::slate)
                           : new StatusChip(InvoiceLabels::paymentStatus(l10n, status), personLogStatusTone(status));
    chip->setObjectName(QStringLiteral("status"));
    lines->addWidget(chip, 0, Qt::AlignTrailing);

    QWidget *card = FinanceCard::make({.icon = personLogInvoiceIcon(Json::text(row, "type")),
                                       .iconColor = cancelled ? AppColors::faint : AppColors::brand,
                                       .title = QLatin1Char('#') + Json::text(row, "number") + QStringLiteral(" \u2022 ")
                                                + contact,
                                       .titleWeight = 700,
                                       .subtitle = {Fmt::dateTime(Json::textOpt(row, "issued_at"))},
                                       .trailing = trailing,
                                       .framed = false});
    // Copied out because the tap comes long after this call, when the row reference may no longer
    // be valid.
    const QString id = Json::text(row, "id");
    auto *tap = new PersonLogTapRow(card, [id](QWidget *from) {
        Nav::push(from, Paths::fill(Paths::kInvoice, {{QStringLiteral("id"), id}}));
    });
    ScriptName::set(tap, QStringLiteral("invoice:") + id);
    return tap;
}

} // namespace PersonLogRows
