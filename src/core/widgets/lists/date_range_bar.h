#pragma once

#include "core/widgets/lists/date_presets.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ChoiceChip;
class Clock;
class QScrollArea;

// A scrolling row of date chips ("All", "Today", ... "Custom"). Picking one reports its range
// as "yyyy-MM-dd" texts, or none and none for "All". The chosen chip is the bar's own state.
class DateRangeBar final : public QWidget
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<QString> from, std::optional<QString> to)>;
    // Asks the user for a range between `first` and `last`, opening on `initial`; none when
    // dismissed.
    using Picker = std::function<QCoro::Task<std::optional<DateRange>>(QWidget *context, std::optional<DateRange> initial,
                                                                      QDate first, QDate last)>;

    // The earliest day a custom range may start.
    static QDate firstPickable() { return {2020, 1, 1}; }

    struct Params
    {
        OnChanged onChanged;
        DatePreset initial = DatePreset::all;
        bool allowAll = true;
        Clock *clock = nullptr; // whose wall time gives today; none: the system clock
        Picker picker; // none: the in-window range dialog
    };

    explicit DateRangeBar(Params params, QWidget *parent = nullptr);

    DatePreset selected() const { return m_selected; }
    const std::optional<DateRange> &customRange() const { return m_custom; }
    // The chip of a preset; none for "All" when it is not offered.
    ChoiceChip *chip(DatePreset preset) const;

    // As a tap on the chip of `preset` does.
    void pick(DatePreset preset);

    // The in-window dialog with a calendar for each end of the range.
    static QCoro::Task<std::optional<DateRange>> pickInDialog(QWidget *context, std::optional<DateRange> initial,
                                                              QDate first, QDate last);

protected:
    void changeEvent(QEvent *event) override;

private:
    QDate currentDay() const;
    QCoro::Task<> pickCustom();
    void choose(DatePreset preset, const std::optional<DateRange> &range);
    void retranslate();

    Params m_params;
    DatePreset m_selected;
    std::optional<DateRange> m_custom;
    QList<std::pair<DatePreset, ChoiceChip *>> m_chips;
    bool m_picking = false;
};
