/*
 * Builds a labelled combo box from a list of JSON items and reports the user's choice through
 * callbacks. The constructor puts the entry for no choice first and the create action last, and
 * activated() tells entries apart by the data they carry. m_params.value keeps the current choice
 * after construction, so activated() can restore it when the create action is picked. The static
 * helpers turn an item's icon and colour into a picture, both for the combo and for a standalone
 * row.
 */
#include "features/products/ui/form/lookup_dropdown.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"
#include "features/products/data/catalog_store.h"
#include "features/products/texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kLookupIconPx = 18;
constexpr int kLookupIconGap = 8;
} // namespace

LookupDropdown::LookupDropdown(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    const ProductsTexts texts(l10nOf(this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new QLabel(m_params.label, this);
    label->setFont(AppText::font(13, 600));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::slate.name()));
    column->addWidget(label);

    m_combo = new QComboBox(this);
    m_combo->setAccessibleName(m_params.label);
    m_combo->setIconSize({kLookupIconPx, kLookupIconPx});
    m_combo->setMinimumHeight(44);
    // The invalid QVariant marks "no value", and this entry must stay at index 0: the fallback
    // index below and the search in activated() both count on it.
    m_combo->addItem(texts.none(), QVariant());
    int selected = -1;
    for (const json::object &item : m_params.items) {
        const std::optional<qint64> id = Json::intOpt(item, "id");
        m_combo->addItem(itemIcon(item), Json::text(item, "name"), id ? QVariant(*id) : QVariant());
        // The new entry is the last one, so its index is the count less one: the first item makes
        // the count 2 and sits at index 1.
        if (id && m_params.value && *id == *m_params.value)
            selected = m_combo->count() - 1;
    }
    if (m_params.onCreate) {
        m_combo->addItem(AppIcons::icon(AppIcons::add, AppColors::brand),
                         m_params.createLabel.isEmpty() ? texts.newCategory() : m_params.createLabel, kCreate);
        m_combo->setItemData(m_combo->count() - 1, AppColors::brand, Qt::ForegroundRole);
        QFont bold = m_combo->font();
        bold.setWeight(QFont::DemiBold);
        m_combo->setItemData(m_combo->count() - 1, bold, Qt::FontRole);
    }
    // An id no item has shows no selection rather than "None", which would claim a choice.
    m_combo->setCurrentIndex(m_params.value ? selected : 0);
    // QComboBox emits activated only for a user's choice, so filling the list and setting the
    // index above never reach onSelected.
    connect(m_combo, &QComboBox::activated, this, &LookupDropdown::activated);
    column->addWidget(m_combo);
}

void LookupDropdown::activated(int index)
{
    const QVariant data = m_combo->itemData(index);
    if (data.isValid() && data.toLongLong() == kCreate) {
        // The create entry is an action, not a value: the shown choice goes back to what it was.
        const QSignalBlocker blocker(m_combo);
        int previous = m_params.value ? -1 : 0;
        // The search starts at 1 to skip "None". With value 7 at index 3, picking the create entry
        // at index 5 sets the combo back to 3. Validity is tested first because an entry without
        // an id would read as 0.
        for (int i = 1; m_params.value && i < m_combo->count(); ++i)
            if (m_combo->itemData(i).isValid() && m_combo->itemData(i).toLongLong() == *m_params.value)
                previous = i;
        m_combo->setCurrentIndex(previous);
        if (m_params.onCreate)
            m_params.onCreate();
        return;
    }
    const std::optional<qint64> value = data.isValid() ? std::optional(data.toLongLong()) : std::nullopt;
    // Stored before the callback runs, so a later create action goes back to this choice and not
    // to the one the form opened with.
    m_params.value = value;
    if (m_params.onSelected)
        m_params.onSelected(value);
}

QColor LookupDropdown::color(const json::value *value)
{
    if (!value || !value->is_string())
        return AppColors::brand;
    const QString text = Json::qstr(value->get_string());
    // Exactly "#" and six digits: a longer text would otherwise lend its alpha or be cut.
    return text.size() == 7 ? AppColors::fromHex(text) : AppColors::brand;
}

QIcon LookupDropdown::itemIcon(const json::object &item)
{
    const QString key = Json::text(item, "icon");
    if (key.isEmpty())
        return {};
    return AppIcons::named(CatalogStore::categoryIcon(key), color(Json::find(item, "color")));
}

QWidget *LookupDropdown::itemChild(const json::object &item, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An item without an icon gets neither the glyph nor the gap, so its name starts at the row's
    // left edge.
    if (const QIcon icon = itemIcon(item); !icon.isNull()) {
        auto *glyph = new QLabel(row);
        glyph->setPixmap(icon.pixmap(kLookupIconPx, kLookupIconPx));
        glyph->setFixedSize(kLookupIconPx, kLookupIconPx);
        layout->addWidget(glyph);
        layout->addSpacing(kLookupIconGap);
    }
    layout->addWidget(new ElidedLabel(Json::text(item, "name"), row), 1);
    return row;
}
