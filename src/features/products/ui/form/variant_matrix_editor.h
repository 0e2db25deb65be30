#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class VariantMatrix;

// The "Colours & sizes" section of the product form: an entry with chips and suggestions per
// axis, then the grid of opening quantities, one per new cell; existing cells show their
// stock instead. Redraws itself on every change and then tells the form.
class VariantMatrixEditor final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFirstColumn = 100;
    static constexpr int kColumn = 78;

    // `cellTexts` keeps what was typed per cell while the form lives, so a colour removed and
    // added again shows its quantities.
    VariantMatrixEditor(VariantMatrix &matrix, QHash<QString, QString> &cellTexts, std::function<void()> onChanged,
                        QWidget *parent = nullptr);

    // Each value trimmed, added when new; the entry is cleared.
    void add(bool colours, const QStringList &values);
    void remove(bool colours, const QString &value);
    QLineEdit *entry(bool colours) const { return colours ? m_colourEntry : m_sizeEntry; }
    // The quantity field of a new cell; none for an existing or unknown cell.
    QLineEdit *cellField(const QString &color, const QString &size) const;

    // Suggestions for one axis in the catalogue's language: label and the values it adds.
    struct Suggestion
    {
        QString label;
        QStringList values;
    };
    static QList<Suggestion> suggestions(bool colours, bool arabic);
    // A typed quantity: a whole number, 0 when it is not one.
    static int quantityOf(const QString &text);

private:
    void rebuild();
    void changed();
    QWidget *axis(bool colours);
    QWidget *grid();

    VariantMatrix *m_matrix;
    QHash<QString, QString> *m_cellTexts;
    std::function<void()> m_onChanged;
    QWidget *m_content = nullptr;
    QLineEdit *m_colourEntry = nullptr;
    QLineEdit *m_sizeEntry = nullptr;
    QHash<QString, QLineEdit *> m_cells;
};
