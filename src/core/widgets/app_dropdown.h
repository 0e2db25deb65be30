#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ElidedLabel;
class QComboBox;
class QLabel;

// The labelled drop-down of every form: label above, the choices, then the line where a
// validator's error shows, in the same looks as `AppField`. Each choice carries an integer
// value, or none for an entry such as "Select".
class AppDropdown final : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString text;
        std::optional<qint64> value;
        std::optional<char16_t> icon{};
        // An entry that adds a record ("New branch") rather than choosing one: teal, semi-bold.
        bool adds = false;
    };

    using Value = std::optional<qint64>;
    using Validator = std::function<std::optional<QString>(const Value &)>;

    struct Params
    {
        QString label{};
        QList<Item> items{};
        Value selected{};
        // After the user picks an entry; not called for `setItems` or `setValue`.
        std::function<void(const Value &)> onChanged{};
        Validator validator{};
    };

    explicit AppDropdown(Params params, QWidget *parent = nullptr);

    Value value() const;
    // The entry holding `value`; nothing is shown as chosen when none holds it.
    void setValue(const Value &value);
    // New entries; the chosen value stays when one of them holds it.
    void setItems(const QList<Item> &items);
    const QList<Item> &items() const { return m_params.items; }

    bool validate();
    std::optional<QString> errorText() const { return m_error; }
    QComboBox *combo() const { return m_combo; }
    QLabel *labelView() const { return m_label; }

private:
    void refresh();

    Params m_params;
    QLabel *m_label = nullptr;
    QComboBox *m_combo = nullptr;
    QSize m_defaultIconSize;
    ElidedLabel *m_note = nullptr;
    std::optional<QString> m_error;
};
