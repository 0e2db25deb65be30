#pragma once

#include "core/utils/json.h"
#include "core/widgets/lists/filter_host.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ChoiceChip;

// A filter chosen from a few chips: the filter key and, per chip, its value (null: no
// filter) and label.
struct ChipFilter
{
    struct Option
    {
        json::value value;
        QString label;
    };

    QString key;
    QList<Option> options;
};

// One choice chip per option; the chip whose value the filter holds is selected. Tapping a
// chip, selected or not, sets the filter to its value, so the holder reloads page 1 and a
// chip without a value removes the filter.
class Chips final : public QWidget
{
    Q_OBJECT
public:
    Chips(FilterHost host, ChipFilter filter, QWidget *parent = nullptr);

    const QList<ChoiceChip *> &chips() const { return m_chips; }
    int rebuilds() const { return m_rebuilds; }

private:
    void rebuild();
    json::value valueNow() const;

    FilterHost m_host;
    ChipFilter m_filter;
    QList<ChoiceChip *> m_chips;
    std::optional<json::value> m_shown;
    int m_rebuilds = 0;
};
