/*
 * A tap only writes its value through the host; the highlight follows when the filters read back
 * differ from the value last drawn, so the chips show what the holder has and not what was tapped.
 */
#include "core/widgets/lists/chips.h"

#include "core/utils/watch.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/lists/choice_chip.h"

Chips::Chips(FilterHost host, ChipFilter filter, QWidget *parent)
    : QWidget(parent), m_host(std::move(host)), m_filter(std::move(filter))
{
    auto *flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const ChipFilter::Option &option : m_filter.options) {
        auto *chip = new ChoiceChip(option.label, this);
        const json::value value = option.value;
        connect(chip, &ChoiceChip::clicked, this, [this, value] { m_host.setFilter(Json::jstr(m_filter.key), value); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    // Only a change of this filter redraws the chips.
    const auto follow = [this] {
        // m_shown starts empty, which differs even from a null value, so the first call draws the
        // chips with no filter set too.
        if (m_shown != valueNow())
            rebuild();
    };
    if (!watch(m_host.source.data(), this, follow))
        follow();
}

json::value Chips::valueNow() const
{
    const json::object filters = m_host.filters();
    const json::value *value = filters.if_contains(Json::jstr(m_filter.key));
    // A missing key reads as null, which selects the option whose value is null.
    return value ? *value : json::value(nullptr);
}

void Chips::rebuild()
{
    ++m_rebuilds;
    m_shown = valueNow();
    // Chips and options pair up by index, as the constructor appended them.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setSelected(m_filter.options.at(i).value == *m_shown);
}
