/*
 * Turns history specs into a PersonLog and its rows into widgets. The variants function picks a
 * row builder for each spec's row kind, and the log is handed these builders together with the
 * path and query. Most builders translate the JSON row into a Look in the context's language and
 * let lookCard draw it, so the card's layout lives in one place; attendance and audit rows use
 * tiles of their own.
 */
#include "features/staff/ui/staff_log_variants.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/surface_card.h"
#include "features/hr/ui/attendance_editor.h"
#include "features/hr/ui/employee_kpi_grid.h"
#include "features/settings/ui/audit_tile.h"
#include "features/staff/ui/person_log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace StaffLogVariants {

namespace {

char16_t staffLogGlyph(StaffRows::Icon icon)
{
    switch (icon) {
    case StaffRows::Icon::clockLock: return AppIcons::lockClock;
    case StaffRows::Icon::receipt: return AppIcons::receipt;
    case StaffRows::Icon::plus: return AppIcons::addCircle;
    case StaffRows::Icon::minus: return 0xE15D; // a minus in a circle
    case StaffRows::Icon::banknotes: return AppIcons::payments;
    // Leaves the switch for the return below, so the document glyph also serves as the fallback
    // for a value without a case.
    case StaffRows::Icon::document: break;
    }
    return 0xE873; // a document
}

QLabel *staffLogLabel(const QString &text, int pixels, int weight, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setFont(AppText::font(pixels, weight));
    // Changes a copy of the label's palette and sets it back; only the text colour differs from
    // what the label had.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// The card is returned without a parent, so the caller has to place it in a layout or delete it.
QWidget *lookCard(const StaffRows::Look &look)
{
    auto *card = new SurfaceCard;
    card->setObjectName(QStringLiteral("staffLogRow"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::icon(staffLogGlyph(look.icon), FigureGrid::colorOf(look.iconTone)).pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    QLabel *title = staffLogLabel(look.title, 14, look.boldTitle ? QFont::DemiBold : QFont::Normal, AppColors::text);
    title->setObjectName(QStringLiteral("rowTitle"));
    middle->addWidget(title);
    QLabel *subtitle = staffLogLabel(look.subtitle, 12, QFont::Normal, AppColors::muted);
    subtitle->setObjectName(QStringLiteral("rowSubtitle"));
    subtitle->setWordWrap(true);
    // Reserves room for the stated number of lines even when the text is shorter: with a line
    // spacing of 15 and two lines, at least 30 pixels. The font must be set before this, since the
    // metrics come from it. Longer text may still wrap further, as this is only a minimum.
    if (look.subtitleLines > 1)
        subtitle->setMinimumHeight(subtitle->fontMetrics().lineSpacing() * look.subtitleLines);
    middle->addWidget(subtitle);
    // The stretch gives spare width to the texts and keeps the end part at the card's far edge.
    row->addLayout(middle, 1);

    auto *end = new QVBoxLayout;
    end->setSpacing(4);
    // Figure and chip are independent: a look may have both, one above the other, or neither,
    // which leaves the end column empty.
    if (look.trailing) {
        const QColor color = look.trailingTone ? FigureGrid::colorOf(*look.trailingTone) : AppColors::text;
        QLabel *figure = staffLogLabel(*look.trailing, 14, look.trailingBold ? QFont::Bold : QFont::Normal, color);
        figure->setObjectName(QStringLiteral("rowTrailing"));
        end->addWidget(figure, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (look.chip) {
        auto *chip = new StatusChip(*look.chip, FigureGrid::colorOf(look.chipTone));
        chip->setObjectName(QStringLiteral("rowChip"));
        end->addWidget(chip, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    row->addLayout(end);
    return card;
}

QList<LogVariant> variants(const QList<PersonProfile::LogSpec> &specs)
{
    using Row = PersonProfile::Row;
    QList<LogVariant> out;
    for (const PersonProfile::LogSpec &spec : specs) {
        // Starts empty, and the switch has no default: a new row kind needs its own case here, or
        // its variant gets no builder.
        LogVariant::RowBuilder row;
        switch (spec.row) {
        case Row::attendance: row = PersonLogRows::attendanceRow; break;
        case Row::payroll: row = PersonLogRows::payrollRow; break;
        case Row::adjustment: row = PersonLogRows::adjustmentRow; break;
        case Row::invoice: row = PersonLogRows::invoiceRow; break;
        case Row::stockDocument: row = PersonLogRows::stockDocumentRow; break;
        case Row::payment: row = PersonLogRows::paymentRow; break;
        case Row::expense: row = PersonLogRows::expenseRow; break;
        case Row::shift: row = PersonLogRows::shiftRow; break;
        case Row::audit: row = PersonLogRows::auditRow; break;
        }
        // Positional, so the values must stay in the order of LogVariant's fields.
        out.append(LogVariant{spec.label, spec.path, spec.query, row, spec.dated});
    }
    return out;
}

PersonLog *log(ApiClient &api, const QList<PersonProfile::LogSpec> &specs, const QString &key)
{
    auto *history = new PersonLog(api, variants(specs), key);
    // Named after the first spec only. QList::value gives a default-made spec for an empty list,
    // where at(0) would be out of range.
    history->setObjectName(QStringLiteral("personLog:") + specs.value(0).log);
    return history;
}

} // namespace StaffLogVariants

namespace PersonLogRows {

QWidget *shiftRow(QWidget *context, const json::object &row)
{
    return StaffLogVariants::lookCard(StaffRows::shift(l10nOf(context), row));
}

QWidget *expenseRow(QWidget *context, const json::object &row)
{
    return StaffLogVariants::lookCard(StaffRows::expense(l10nOf(context), row));
}

QWidget *stockDocumentRow(QWidget *context, const json::object &row)
{
    return StaffLogVariants::lookCard(StaffRows::stockDocument(l10nOf(context), row));
}

QWidget *adjustmentRow(QWidget *context, const json::object &row)
{
    return StaffLogVariants::lookCard(StaffRows::adjustment(l10nOf(context), row));
}

QWidget *payrollRow(QWidget *context, const json::object &row)
{
    return StaffLogVariants::lookCard(StaffRows::payroll(l10nOf(context), row));
}

// The context goes unused but stays in the signature, so that this function fits the same builder
// type as the others.
QWidget *attendanceRow(QWidget *, const json::object &row)
{
    // The list reloads after any write while it is shown, the editor's save included.
    return new AttendanceTile(row, false);
}

QWidget *auditRow(QWidget *, const json::object &row)
{
    return new AuditTile(row);
}

} // namespace PersonLogRows
