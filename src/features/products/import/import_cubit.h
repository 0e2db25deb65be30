#pragma once

#include "core/utils/cubit.h"
#include "core/utils/json.h"
#include "features/products/import/import_spec.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// One row under review. The review screen edits `values` in place.
class ImportRow
{
public:
    using Values = QList<std::pair<QString, QString>>;

    ImportRow(QStringList required, Values values, int source)
        : m_required(std::move(required)), m_values(std::move(values)), m_source(source)
    {
    }

    const Values &values() const { return m_values; }
    QString value(const QString &field) const;
    // Writes a field's text; a field the row does not hold is added last.
    void setValue(const QString &field, const QString &text);
    // Every required field has a text; a price reads as a number once its commas are gone.
    bool valid() const;
    // Where the row stood in the sheet, which stays the same however the review is rebuilt.
    int source() const { return m_source; }

private:
    QStringList m_required;
    Values m_values;
    int m_source;
};

using ImportRowPtr = std::shared_ptr<ImportRow>;

struct ImportUpload
{
    // None, "empty" or "unreadable".
    std::optional<QString> error;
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
};

struct ImportDone
{
    qint64 created = 0;
    qint64 updated = 0;
    QStringList errors;
};

using ImportState = std::variant<ImportUpload, ImportColumns, ImportReview, ImportDone>;

// One run of the import wizard: reads the file, keeps the title row and the columns chosen,
// the reviewed rows and their edits, and sends the valid rows in batches.
class ImportCubit final : public Cubit<ImportState>
{
    Q_OBJECT
public:
    // One batch of row maps to the service; the reply's "data" map.
    using Upload = std::function<QCoro::Task<json::object>(json::array rows)>;

    static constexpr int kBatchSize = 500;
    inline static const QString kEmpty = QStringLiteral("empty");
    inline static const QString kUnreadable = QStringLiteral("unreadable");

    ImportCubit(ImportSpec spec, Upload upload, QObject *parent = nullptr);

    const ImportSpec &spec() const { return m_spec; }

    QCoro::Task<> load(QByteArray bytes);
    void setHeaderRow(int position);
    void setField(int column, std::optional<QString> field);
    void toReview();
    void remove(const ImportRowPtr &row);
    void undoRemove();
    void refreshReview();
    void removeInvalid();
    // Throws the failure on after the review is back; see the source for what a failed
    // batch leaves behind.
    QCoro::Task<> save();
    void backToColumns();
    void restart();

    // The rows the service has already taken in this run (their sheet positions).
    const QSet<int> &accepted() const { return m_accepted; }

private:
    const ImportReview *review() const { return std::get_if<ImportReview>(&state()); }
    void emitReview(QList<ImportRowPtr> rows, bool saving = false);
    void forgetProgress();

    ImportSpec m_spec;
    Upload m_upload;
    SheetRows m_rows;
    int m_skipped = 0;
    int m_reviewHeaderRow = 0;
    ImportMapping m_reviewMapping;
    std::optional<std::pair<ImportRowPtr, int>> m_lastRemoved;

    // What a save that stopped part-way already achieved: the next save goes on from there.
    QSet<int> m_accepted;
    qint64 m_created = 0;
    qint64 m_updated = 0;
    QStringList m_errors;
    // Bumped by every load, so a parse that finishes after a newer one started is dropped.
    int m_loads = 0;
};
