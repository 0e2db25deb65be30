#include "core/widgets/app_dropdown.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_field.h"
#include "core/widgets/elided_label.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kDropdownHeight = 44;
// An entry that adds a record ("New branch") leads with a larger icon than a picker's 16 px.
constexpr int kAddEntryIconPx = 18;
} // namespace

AppDropdown::AppDropdown(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!m_params.label.isEmpty()) {
        m_label = new QLabel(m_params.label, this);
        column->addWidget(m_label);
    }
    m_combo = new QComboBox(this);
    m_defaultIconSize = m_combo->iconSize();
    m_combo->setFont(AppText::font(14));
    m_combo->setMinimumHeight(kDropdownHeight);
    column->addWidget(m_combo);
    m_note = new ElidedLabel(QString(), this);
    column->addWidget(m_note);
    setItems(m_params.items);
    setValue(m_params.selected);
    connect(m_combo, &QComboBox::activated, this, [this](int) {
        // A picked entry clears an earlier complaint at once; the next save checks again.
        if (m_error)
            validate();
        if (m_params.onChanged)
            m_params.onChanged(value());
    });
    refresh();
}

AppDropdown::Value AppDropdown::value() const
{
    const int index = m_combo->currentIndex();
    if (index < 0 || index >= m_params.items.size())
        return std::nullopt;
    return m_params.items[index].value;
}

void AppDropdown::setValue(const Value &value)
{
    for (qsizetype i = 0; i < m_params.items.size(); ++i)
        if (m_params.items[i].value == value) {
            m_combo->setCurrentIndex(int(i));
            return;
        }
    m_combo->setCurrentIndex(-1);
}

void AppDropdown::setItems(const QList<Item> &items)
{
    const Value kept = m_combo->count() ? value() : m_params.selected;
    m_params.items = items;
    const QSignalBlocker quiet(m_combo);
    m_combo->clear();
    // A store's names come in either script; a mark of the interface's direction keeps each
    // entry reading from the start edge.
    const QChar mark = QGuiApplication::isRightToLeft() ? QChar(0x200F) : QChar(0x200E);
    // A combo draws all its icons at one size: a picker that offers to add a record draws them
    // at the add entry's size.
    const bool adds = std::any_of(items.begin(), items.end(), [](const Item &item) { return item.adds; });
    m_combo->setIconSize(adds ? QSize(kAddEntryIconPx, kAddEntryIconPx) : m_defaultIconSize);
    for (const Item &item : items) {
        const QColor tone = item.adds ? AppColors::brand : AppColors::slate;
        if (item.icon)
            m_combo->addItem(AppIcons::icon(*item.icon, tone), mark + item.text);
        else
            m_combo->addItem(mark + item.text);
        if (item.adds) {
            const int index = m_combo->count() - 1;
            m_combo->setItemData(index, QBrush(AppColors::brand), Qt::ForegroundRole);
            m_combo->setItemData(index, AppText::font(14, QFont::DemiBold), Qt::FontRole);
        }
    }
    setValue(kept);
}

bool AppDropdown::validate()
{
    m_error = m_params.validator ? m_params.validator(value()) : std::nullopt;
    refresh();
    return !m_error;
}

void AppDropdown::refresh()
{
    AppField::showState(m_combo, m_label, m_note, m_error, std::nullopt);
}
