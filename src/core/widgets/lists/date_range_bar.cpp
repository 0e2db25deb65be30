/*
 * Shows the presets as chips in a strip that scrolls sideways and turns a tap into a pair of date
 * texts for the owner. Fixed presets are worked out and reported within the tap; the custom one
 * first waits for a picker and is reported only if that returns a valid range. Both paths end in
 * choose, which stores the selection, refreshes the chips and then calls onChanged. Labels and
 * highlight are set in one place, retranslate, which also serves a change of language.
 */
#include "core/widgets/lists/date_range_bar.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/lists/texts.h"
#include "core/widgets/texts.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr char16_t kDateRangeIcon = 0xE916; // Material "date_range"

QString labelOf(const AppLocalizations &l10n, DatePreset preset)
{
    const WidgetsListsTexts texts(l10n);
    switch (preset) {
    case DatePreset::all:
        return texts.datePresetAll();
    case DatePreset::today:
        return texts.datePresetToday();
    case DatePreset::yesterday:
        return texts.datePresetYesterday();
    case DatePreset::week:
        return texts.datePresetWeek();
    case DatePreset::month:
        return texts.datePresetMonth();
    case DatePreset::lastMonth:
        return texts.datePresetLastMonth();
    case DatePreset::custom:
        return texts.datePresetCustom();
    }
    return {};
}

// Two calendars side by side; the second never offers a day before the first's choice.
class RangePicker final : public QWidget
{
public:
    // Both calendars are limited to first through last. The answer leaves through the route:
    // confirming pops it with the range, cancelling dismisses it without one.
    RangePicker(OverlayRoute &route, const DateRange &initial, QDate first, QDate last)
    {
        const AppLocalizations &l10n = l10nOf(this);
        const WidgetsTexts texts(l10n);
        auto *calendars = new QWidget(this);
        auto *row = new QHBoxLayout(calendars);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        m_start = new QCalendarWidget(calendars);
        m_end = new QCalendarWidget(calendars);
        for (QCalendarWidget *calendar : {m_start, m_end}) {
            calendar->setDateRange(first, last);
            calendar->setGridVisible(false);
            calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
            row->addWidget(calendar);
        }
        m_start->setSelectedDate(initial.start);
        m_end->setSelectedDate(initial.end);
        m_end->setMinimumDate(initial.start);
        // Raising the minimum also moves an earlier selected end up to it: with 3 to 5 May shown,
        // choosing 9 May as the start makes the end 9 May. The confirmed range thus never ends
        // before it starts.
        connect(m_start, &QCalendarWidget::selectionChanged, this,
                [this] { m_end->setMinimumDate(m_start->selectedDate()); });

        auto *cancel = new QPushButton(texts.dialogCancel());
        AppButtons::secondary(cancel);
        auto *ok = new QPushButton(texts.dialogConfirm());
        AppButtons::confirm(ok);
        // The buttons hold the route weakly, so a click that arrives after the route is destroyed
        // does nothing.
        QPointer<OverlayRoute> alive(&route);
        connect(cancel, &QPushButton::clicked, this, [alive] {
            if (alive)
                alive->dismiss();
        });
        connect(ok, &QPushButton::clicked, this, [this, alive] {
            if (alive)
                alive->pop(DateRange{m_start->selectedDate(), m_end->selectedDate()});
        });

        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(Dialogs::alertContent(WidgetsListsTexts(l10n).datePresetCustom(), calendars, {cancel, ok}));
    }

private:
    QCalendarWidget *m_start;
    QCalendarWidget *m_end;
};

} // namespace

namespace {
// A 32 px chip plus the row's margins of 2 px above and below.
constexpr int kDateStripHeight = 36;
} // namespace

// The initial preset is only highlighted; onChanged is not called for it, so the owner's filters
// must already match it.
DateRangeBar::DateRangeBar(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_selected(m_params.initial)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    outer->addWidget(scroll);

    auto *strip = new QWidget(scroll);
    strip->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    for (DatePreset preset : {DatePreset::all, DatePreset::today, DatePreset::yesterday, DatePreset::week,
                              DatePreset::month, DatePreset::lastMonth, DatePreset::custom}) {
        if (preset == DatePreset::all && !m_params.allowAll)
            continue;
        // Chips start without text; retranslate at the end of the constructor fills in the labels,
        // so it has to run after this loop.
        auto *chip = new ChoiceChip(QString(), strip, preset == DatePreset::custom ? kDateRangeIcon : 0);
        connect(chip, &QPushButton::clicked, this, [this, preset] { pick(preset); });
        row->addWidget(chip);
        m_chips.append({preset, chip});
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    ScrollBars::slimWhenCut(scroll, kDateStripHeight);
    retranslate();
}

ChoiceChip *DateRangeBar::chip(DatePreset preset) const
{
    for (const auto &[p, chip] : m_chips) {
        if (p == preset)
            return chip;
    }
    return nullptr;
}

QDate DateRangeBar::currentDay() const
{
    // Read anew on each pick, so a bar left open past midnight works with the new day.
    return (m_params.clock ? *m_params.clock : Clock::system()).now().date();
}

void DateRangeBar::pick(DatePreset preset)
{
    if (preset == DatePreset::custom) {
        // The task is not awaited: a QCoro task starts at once and runs on after its handle is
        // dropped.
        pickCustom();
        return;
    }
    const QDate today = currentDay();
    choose(preset, DatePresets::range(preset, today));
}

QCoro::Task<> DateRangeBar::pickCustom()
{
    // A second tap while the picker is open would stack a second dialog.
    if (m_picking)
        co_return;
    // Set before the first suspension, so a tap handled while the picker is open finds it.
    m_picking = true;
    QPointer<DateRangeBar> self(this);
    const QDate today = currentDay();
    // Reopens on the last custom range, even if another preset was picked in between; the first
    // time it opens on today alone.
    const DateRange opening = m_custom.value_or(DateRange{today, today});
    // A copy in the coroutine's frame, so the function being awaited outlives the bar and its
    // m_params.
    const Picker picker = m_params.picker ? m_params.picker : Picker(&DateRangeBar::pickInDialog);
    const std::optional<DateRange> chosen = co_await picker(this, opening, firstPickable(), today.addDays(1));
    // The bar may have been destroyed while the picker was open; no member may be touched before
    // this check.
    if (!self)
        co_return;
    m_picking = false;
    // A dismissed picker changes nothing: the earlier chip stays selected and nothing is reported.
    if (!chosen || !chosen->start.isValid() || !chosen->end.isValid())
        co_return;
    // Stored before choose, because retranslate reads it for the custom chip's label.
    m_custom = chosen;
    choose(DatePreset::custom, chosen);
}

void DateRangeBar::choose(DatePreset preset, const std::optional<DateRange> &range)
{
    // Selection and labels are updated before the callback, so an owner that asks the bar from
    // onChanged sees the new state. Picking the selected preset again reports again.
    m_selected = preset;
    retranslate();
    if (!m_params.onChanged)
        return;
    if (range)
        m_params.onChanged(Fmt::apiDate(range->start), Fmt::apiDate(range->end));
    else
        m_params.onChanged(std::nullopt, std::nullopt);
}

QCoro::Task<std::optional<DateRange>> DateRangeBar::pickInDialog(QWidget *context, std::optional<DateRange> initial,
                                                                 QDate first, QDate last)
{
    // Without an initial range the dialog opens on the day before last; with last being tomorrow,
    // as pickCustom passes it, that is today.
    const DateRange opening = initial.value_or(DateRange{last.addDays(-1), last.addDays(-1)});
    // Made before the await: GCC 12 may destroy a lambda holding copies inside it twice.
    QCoro::Task<std::optional<DateRange>> dialog =
        showAppDialog<DateRange>(context, [opening, first, last](OverlayRoute &route) -> QWidget * {
            return new RangePicker(route, opening, first, last);
        });
    co_return co_await std::move(dialog);
}

void DateRangeBar::retranslate()
{
    const AppLocalizations &l10n = l10nOf(this);
    for (const auto &[preset, chip] : m_chips) {
        QString label = labelOf(l10n, preset);
        // The custom chip keeps showing its last range while another preset is selected, since
        // m_custom is not cleared.
        if (preset == DatePreset::custom && m_custom)
            label = Fmt::date(m_custom->start) + QStringLiteral(" - ") + Fmt::date(m_custom->end);
        chip->setText(label);
        chip->setSelected(preset == m_selected);
        chip->updateGeometry();
    }
}

void DateRangeBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}
