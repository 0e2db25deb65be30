#pragma once

#include "core/utils/json.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;

// A labelled chooser over one lookup list (categories, brands, units): "None", one entry per
// item, and with a create action a last entry that runs it.
class LookupDropdown final : public QWidget
{
    Q_OBJECT
public:
    using Selected = std::function<void(std::optional<qint64>)>;

    struct Params
    {
        QString label;
        std::optional<qint64> value;
        QList<json::object> items;
        Selected onSelected;
        std::function<void()> onCreate = {}; // none: no create entry
        QString createLabel = {};            // empty: "New category"
    };

    // The value the create entry carries.
    static constexpr int kCreate = -1;

    explicit LookupDropdown(Params params, QWidget *parent = nullptr);

    QComboBox *combo() const { return m_combo; }

    // "#" and six hex digits as an opaque colour; anything else is the brand teal.
    static QColor color(const json::value *value);
    // An item's icon (its category icon in its colour), null when it has none.
    static QIcon itemIcon(const json::object &item);
    // An item as one row: its icon (18 px in its colour, then 8 px) when it has one, then its
    // name cut to fit. The products list's category filter shows the same rows.
    static QWidget *itemChild(const json::object &item, QWidget *parent = nullptr);

private:
    void activated(int index);

    Params m_params;
    QComboBox *m_combo;
};
