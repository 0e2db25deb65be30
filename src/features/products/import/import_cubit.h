#pragma once

#include "core/network/unsure_write.h"
#include "core/utils/cubit.h"
#include "core/utils/json.h"
#include "features/products/import/import_spec.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

class Clock;
class LocalDb;

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// What is wrong with one value of a reviewed row.
enum class ImportProblem {
    // A required field that is empty, or a required price that is not a number.
    Missing,
    // An amount or a count written with a decimal comma ("12,50", "3,5"): the service takes
    // every comma for a thousands separator and would store 1250 and 35.
    DecimalComma,
    // The same barcode on another row of the file.
    DuplicateBarcode,
    // A formula the file holds without its result.
    FormulaWithoutResult,
};

// One row under review. The review screen edits `values` in place.
class ImportRow
{
public:
    using Values = QList<std::pair<QString, QString>>;

    // Amounts, counts and codes have their Arabic-Indic and Persian digits made Latin, and
    // amounts and counts their Arabic decimal separator a point.
    // `formulas` are the fields whose cell held a formula without its result.
    ImportRow(QStringList required, Values values, int source, QStringList formulas = {});

    const Values &values() const { return m_values; }
    QString value(const QString &field) const;
    // Writes a field's text; a field the row does not hold is added last. A typed value
    // replaces a formula's.
    void setValue(const QString &field, const QString &text);
    // No field has a problem.
    bool valid() const;
    std::optional<ImportProblem> problem(const QString &field) const;
    // Only a required field's (or none): the row needs a name and a price.
    bool lacksRequired() const;
    // Where the row stood in the sheet, which stays the same however the review is rebuilt.
    int source() const { return m_source; }
    // Set by the holder over the whole list: another row has the same barcode.
    void setDuplicateBarcode(bool duplicate);

    static bool isMoneyField(const QString &field);
    // Amounts and counts: fields the service reads as numbers.
    static bool isNumberField(const QString &field);
    // Fields read as numbers or codes, whose digits may be typed in any script.
    static bool isDigitField(const QString &field);
    // "12,50" and "3,5": a comma no thousands are grouped by. "1,250" and "1,250,000" are
    // grouped thousands, as the service reads them.
    static bool decimalComma(const QString &amount);

private:
    QStringList m_required;
    Values m_values;
    int m_source;
    QStringList m_formulas;
    bool m_duplicateBarcode = false;
    // What valid() and lacksRequired() found, kept until a value or the duplicate mark changes:
    // the review counts them over every row each time it is shown.
    mutable std::optional<bool> m_valid;
    mutable std::optional<bool> m_lacking;
};

using ImportRowPtr = std::shared_ptr<ImportRow>;

struct ImportUpload
{
    // None, "empty", "unreadable", or the limit the file passed: "tooLarge", "tooManyRows",
    // "tooManyCells", "tooMuchText", "cellTooLong".
    std::optional<QString> error;
    // The limit's figure (bytes, rows, cells or characters).
    qint64 limit = 0;
};

struct ImportColumns
{
    SheetRows rows;
    int headerRow = 0;
    ImportMapping mapping;
};

struct ImportReview
{
    QList<ImportRowPtr> rows;
    bool saving = false;
    int skipped = 0;

    int validCount() const;
    // Rows that need a name and a price, and rows whose only problems are values to check.
    int lackingCount() const;
};

struct ImportDone
{
    // As the service's replies counted them.
    qint64 created = 0;
    qint64 updated = 0;
    QStringList errors;
    // Rows saved in a batch whose answer was lost, as the service's records show, or sent
    // again after one: the service's own figures for them (added or updated, turned down) are
    // not known.
    qint64 settled = 0;
};

using ImportState = std::variant<ImportUpload, ImportColumns, ImportReview, ImportDone>;

// Whose save of an import it is: the store its doubts are kept for, and whether the page and
// session that pressed Save still stand (nothing is sent once they do not).
struct ImportOwner
{
    qint64 tenant = 0;
    UnsureWrite::Guard guard = {};
    const Clock *clock = nullptr;
};

// One run of the import wizard: reads the file, keeps the title row and the columns chosen,
// the reviewed rows and their edits, and sends the valid rows in batches.
class ImportCubit final : public Cubit<ImportState>
{
    Q_OBJECT
public:
    // One batch of row maps to the service; the reply's "data" map.
    using Upload = std::function<QCoro::Task<json::object>(json::array rows)>;

    static constexpr int kBatchSize = 500;
    // A review of more sheet rows than this is built on a worker, and the state moves on once it
    // is there: built on the event loop, 95,000 rows held the window still for seconds.
    static constexpr int kRowsReviewedOnTheLoop = 2000;
    inline static const QString kEmpty = QStringLiteral("empty");
    inline static const QString kUnreadable = QStringLiteral("unreadable");
    inline static const QString kTooLarge = QStringLiteral("tooLarge");
    inline static const QString kTooManyRows = QStringLiteral("tooManyRows");
    inline static const QString kTooManyCells = QStringLiteral("tooManyCells");
    inline static const QString kTooMuchText = QStringLiteral("tooMuchText");
    inline static const QString kCellTooLong = QStringLiteral("cellTooLong");

    // Reads how many records of the import's kind the service holds: a list reply whose
    // "meta" has the "total". With it a batch whose answer was lost is placed before it goes
    // again; without it the user decides.
    using Count = std::function<QCoro::Task<json::object>()>;

    // A batch whose answer was lost is kept in doubt in `doubts`, for its store: a later save
    // of the same kind of import, in this run, one opened afresh or after a restart, places it
    // first.
    ImportCubit(ImportSpec spec, Upload upload, LocalDb &doubts, QObject *parent = nullptr);
    ImportCubit(ImportSpec spec, Upload upload, Count count, LocalDb &doubts, QObject *parent = nullptr);

    using Owner = ImportOwner;
    inline static const QString kDoubtKind = QStringLiteral("import");

    const ImportSpec &spec() const { return m_spec; }

    QCoro::Task<> load(QByteArray bytes);
    // A file refused before it was read: larger than `maxBytes`.
    void refuseTooLarge(qint64 maxBytes);
    void setHeaderRow(int position);
    void setField(int column, std::optional<QString> field);
    void toReview();
    void remove(const ImportRowPtr &row);
    void undoRemove();
    void refreshReview();
    void removeInvalid();
    // Throws the failure on after the review is back; see the source for what a failed
    // batch leaves behind. `ask` decides about a batch whose answer was lost when the count
    // cannot place it; without it such a batch is not sent again.
    QCoro::Task<> save(UnsureWrite::Ask ask = {}, Owner owner = {});
    void backToColumns();
    void restart();

    // The rows the service has already taken in this run (their sheet positions).
    const QSet<int> &accepted() const { return m_accepted; }
    // A batch went out and its answer was lost: the next save first learns whether it landed.
    bool batchInDoubt() const;

private:
    const ImportReview *review() const { return std::get_if<ImportReview>(&state()); }
    void emitReview(QList<ImportRowPtr> rows, bool saving = false);
    QCoro::Task<> reviewOffLoop(SheetRows rows, int load);
    void forgetProgress();
    // The doubt of a batch of this import, kept for the owner's store.
    UnsureWrite batchWrite(const Owner &owner) const;
    static UnsureWrite::Check batchCheck(const json::array &maps, bool products, const Count &count);
    // Whether a batch whose answer was lost landed, from the counts read before and after it:
    // `rows` sent, of which `keyless` have no key the service finds an earlier copy by (each
    // of those adds a record). A batch of keyed rows only is sent again as it is.
    static UnsureWrite::Verdict judgeBatch(qsizetype rows, qsizetype keyless, const std::optional<json::object> &before,
                                           const json::object &now);
    json::object rowMap(const ImportRow &row) const;

    ImportSpec m_spec;
    Upload m_upload;
    SheetRows m_rows;
    // Cells of `m_rows` that hold a formula without its result (x column, y row).
    QSet<std::pair<int, int>> m_formulas;
    int m_skipped = 0;
    int m_reviewHeaderRow = 0;
    ImportMapping m_reviewMapping;
    std::optional<std::pair<ImportRowPtr, int>> m_lastRemoved;

    // What a save that stopped part-way already achieved: the next save goes on from there.
    QSet<int> m_accepted;
    qint64 m_created = 0;
    qint64 m_updated = 0;
    QStringList m_errors;
    qint64 m_settled = 0;
    // Rows (sheet positions) sent again after a batch whose answer was lost: what the service
    // says it updated of them may be what that batch added.
    QSet<int> m_resent;
    Count m_count;
    // Where a batch whose answer was lost is kept: it outlives a change of file or columns, the
    // page and the program, since the service may hold it all the same; only rows sent
    // unchanged are taken as landed.
    LocalDb &m_doubts;
    Owner m_owner;
    // Bumped by every load, so a parse that finishes after a newer one started is dropped.
    int m_loads = 0;
};
