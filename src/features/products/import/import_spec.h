#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class AppLocalizations;

// Rows of a sheet as texts; after parsing every row has the same length.
using SheetRows = QList<QStringList>;

// What one spreadsheet import accepts: its fields in the order a column offers them, the
// fields every saved row needs, and the header words that name each field.
struct ImportSpec
{
    // "products", or the contact type sent with a contact import ("customer", "supplier").
    QString type;
    QStringList fields;
    QStringList required;
    // Field key to its header words, already normalised. The order decides ties: a word
    // belongs to the first field that lists it.
    QList<std::pair<QString, QStringList>> aliases;

    bool isProducts() const { return type == QLatin1String("products"); }
};

const ImportSpec &productSpec();
ImportSpec contactSpec(const QString &type);

// Which field each sheet column fills: column position to field key, in the order the
// columns were given their fields. A field belongs to one column at most.
class ImportMapping
{
public:
    using Entry = std::pair<int, QString>;

    ImportMapping() = default;
    explicit ImportMapping(QList<Entry> entries) : m_entries(std::move(entries)) {}

    const QList<Entry> &entries() const { return m_entries; }
    std::optional<QString> fieldOf(int column) const;
    bool hasField(const QString &field) const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }

    // A column keeps its place when it already had a field; a new one goes last.
    void set(int column, const QString &field);
    void removeColumn(int column);
    void removeField(const QString &field);
    // The field leaves any other column and goes to this one.
    void give(int column, const QString &field);

    bool operator==(const ImportMapping &) const = default;

private:
    QList<Entry> m_entries;
};

namespace ImportGuess {

// A header word as the aliases hold it: lower case; only a-z, 0-9 and the Arabic block;
// no Arabic diacritics; hamza-carrying alifs as plain alif.
QString norm(const QString &header);
// The field a header names, by whole-word equality of its normalised form.
std::optional<QString> fieldFor(const QString &header, const ImportSpec &spec);
// An integer or decimal with optional sign and exponent; grouping commas are not a number.
bool isNumber(const QString &text);

// The row among the first 15 that most looks like column titles; 0 when nothing scores.
int guessHeaderRow(const SheetRows &rows, const ImportSpec &spec);
// Columns matched to fields by their titles, then by what the cells under them look like.
ImportMapping guessMapping(const SheetRows &rows, int headerRow, const ImportSpec &spec);

inline constexpr int kHeaderRowsLooked = 15;
inline constexpr int kSampleRows = 30;

} // namespace ImportGuess

// The caption of a field in the catalogue's language.
QString fieldLabel(const AppLocalizations &l10n, const QString &field);
