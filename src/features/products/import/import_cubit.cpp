#include "features/products/import/import_cubit.h"

#include "features/products/import/parse_sheet.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// A message of the service in its text form: a list reads as its texts one after another.
QString importMessageText(const json::value &message)
{
    if (const json::array *list = message.if_array()) {
        QStringList parts;
        for (const json::value &item : *list)
            parts << importMessageText(item);
        return parts.join(QLatin1Char(' '));
    }
    if (message.is_object())
        return QString::fromUtf8(Json::write(message));
    return Json::text(message);
}

// The whole number a key of "errors" names, if it is one.
std::optional<qint64> importRowNumber(std::string_view key)
{
    bool ok = false;
    const qint64 n = QString::fromUtf8(key.data(), qsizetype(key.size())).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

QString ImportRow::value(const QString &field) const
{
    for (const auto &[key, text] : m_values)
        if (key == field)
            return text;
    return {};
}

void ImportRow::setValue(const QString &field, const QString &text)
{
    for (auto &[key, old] : m_values) {
        if (key == field) {
            old = text;
            return;
        }
    }
    m_values.append({field, text});
}

bool ImportRow::valid() const
{
    for (const QString &field : m_required) {
        QString text = value(field).trimmed();
        if (field.endsWith(QLatin1String("_price"))) {
            text.remove(QLatin1Char(','));
            if (!ImportGuess::isNumber(text))
                return false;
        } else if (text.isEmpty()) {
            return false;
        }
    }
    return true;
}

int ImportReview::validCount() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const ImportRowPtr &row) { return row->valid(); }));
}

ImportCubit::ImportCubit(ImportSpec spec, Upload upload, QObject *parent)
    : Cubit<ImportState>(ImportUpload{}, parent), m_spec(std::move(spec)), m_upload(std::move(upload))
{
}

QCoro::Task<> ImportCubit::load(QByteArray bytes)
{
    if (!std::holds_alternative<ImportUpload>(state()))
        co_return;
    const int ticket = ++m_loads;
    QPointer<ImportCubit> self(this);
    SheetRows rows;
    bool readable = true;
    try {
        QCoro::Task<SheetRows> parsing = parseSheetInBackground(std::move(bytes));
        rows = co_await std::move(parsing);
    } catch (...) {
        readable = false;
    }
    if (!self || isClosed() || ticket != m_loads || !std::holds_alternative<ImportUpload>(state()))
        co_return;
    if (!readable) {
        emit(ImportUpload{kUnreadable});
        co_return;
    }
    forgetProgress();
    m_rows = std::move(rows);
    if (m_rows.size() < 2) {
        emit(ImportUpload{kEmpty});
        co_return;
    }
    try {
        const int header = ImportGuess::guessHeaderRow(m_rows, m_spec);
        emit(ImportColumns{m_rows, header, ImportGuess::guessMapping(m_rows, header, m_spec)});
    } catch (...) {
        emit(ImportUpload{kUnreadable});
    }
}

void ImportCubit::setHeaderRow(int position)
{
    const auto *columns = std::get_if<ImportColumns>(&state());
    if (!columns || position < 0 || position >= columns->rows.size())
        return;
    emit(ImportColumns{columns->rows, position, ImportGuess::guessMapping(columns->rows, position, m_spec)});
}

void ImportCubit::setField(int column, std::optional<QString> field)
{
    const auto *columns = std::get_if<ImportColumns>(&state());
    if (!columns)
        return;
    ImportMapping mapping = columns->mapping;
    if (field)
        mapping.give(column, *field);
    else
        mapping.removeColumn(column);
    emit(ImportColumns{columns->rows, columns->headerRow, std::move(mapping)});
}

void ImportCubit::toReview()
{
    const auto *columns = std::get_if<ImportColumns>(&state());
    if (!columns)
        return;
    m_reviewHeaderRow = columns->headerRow;
    m_reviewMapping = columns->mapping;
    m_skipped = 0;
    m_lastRemoved.reset();
    QList<ImportRowPtr> rows;
    const QList<ImportMapping::Entry> &entries = m_reviewMapping.entries();
    for (int r = m_reviewHeaderRow + 1; r < columns->rows.size(); ++r) {
        const QStringList &row = columns->rows[r];
        const qsizetype filled = std::count_if(row.begin(), row.end(), [](const QString &t) { return !t.isEmpty(); });
        if (filled < 2) {
            ++m_skipped;
            continue;
        }
        ImportRow::Values values;
        values.reserve(entries.size());
        for (const auto &[column, field] : entries)
            values.append({field, column < row.size() ? row[column] : QString()});
        rows.append(std::make_shared<ImportRow>(m_spec.required, std::move(values), r));
    }
    emitReview(std::move(rows));
}

void ImportCubit::remove(const ImportRowPtr &row)
{
    const ImportReview *current = review();
    if (!current)
        return;
    QList<ImportRowPtr> rows = current->rows;
    const int at = int(rows.indexOf(row));
    m_lastRemoved = std::make_pair(row, at);
    if (at >= 0)
        rows.removeAt(at);
    emitReview(std::move(rows));
}

void ImportCubit::undoRemove()
{
    const ImportReview *current = review();
    if (!current || !m_lastRemoved)
        return;
    auto [row, at] = *m_lastRemoved;
    m_lastRemoved.reset();
    QList<ImportRowPtr> rows = current->rows;
    rows.insert(std::clamp<qsizetype>(at, 0, rows.size()), row);
    emitReview(std::move(rows));
}

void ImportCubit::refreshReview()
{
    if (const ImportReview *current = review())
        emitReview(current->rows);
}

void ImportCubit::removeInvalid()
{
    const ImportReview *current = review();
    if (!current)
        return;
    QList<ImportRowPtr> rows;
    for (const ImportRowPtr &row : current->rows)
        if (row->valid())
            rows.append(row);
    emitReview(std::move(rows));
}

QCoro::Task<> ImportCubit::save()
{
    const ImportReview *current = review();
    if (!current)
        co_return;
    const QList<ImportRowPtr> all = current->rows;
    // A save that stopped at a failed batch left the batches before it with the service: they
    // are not sent again, and their counts and error lines stand.
    QList<ImportRowPtr> toSend;
    for (const ImportRowPtr &row : all)
        if (row->valid() && !m_accepted.contains(row->source()))
            toSend.append(row);
    emitReview(all, true);

    QPointer<ImportCubit> self(this);
    for (qsizetype start = 0; start < toSend.size(); start += kBatchSize) {
        const QList<ImportRowPtr> batch = toSend.mid(start, kBatchSize);
        json::array maps;
        maps.reserve(size_t(batch.size()));
        for (const ImportRowPtr &row : batch) {
            json::object map;
            for (const auto &[field, text] : row->values()) {
                const QString trimmed = text.trimmed();
                if (!trimmed.isEmpty())
                    map[field.toStdString()] = trimmed.toStdString();
            }
            maps.push_back(std::move(map));
        }

        json::object data;
        std::exception_ptr failure;
        try {
            QCoro::Task<json::object> sending = m_upload(std::move(maps));
            data = co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || isClosed())
            co_return;
        const std::optional<double> created = failure ? std::nullopt : Json::numOpt(Json::find(data, "created"));
        const std::optional<double> updated = failure ? std::nullopt : Json::numOpt(Json::find(data, "updated"));
        if (!failure && (!created || !updated))
            failure = std::make_exception_ptr(Json::FormatError("An import reply without its created and updated counts."));
        if (failure) {
            emitReview(all, false);
            std::rethrow_exception(failure);
        }

        m_created += qint64(*created);
        m_updated += qint64(*updated);
        if (const json::object *errors = Json::objectAt(data, "errors")) {
            for (const auto &entry : *errors) {
                const std::optional<qint64> n = importRowNumber(entry.key());
                const QString message = importMessageText(entry.value());
                if (n && *n >= 1 && *n <= batch.size())
                    m_errors << batch[*n - 1]->value(QStringLiteral("name")) + QStringLiteral(": ") + message;
                else
                    // The service named no row of this batch; what it said still reaches the user.
                    m_errors << QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()))
                                    + QStringLiteral(": ") + message;
            }
        }
        for (const ImportRowPtr &row : batch)
            m_accepted.insert(row->source());
    }
    ImportDone done{m_created, m_updated, m_errors};
    forgetProgress();
    emit(std::move(done));
}

void ImportCubit::backToColumns()
{
    if (!review())
        return;
    emit(ImportColumns{m_rows, m_reviewHeaderRow, m_reviewMapping});
}

void ImportCubit::restart()
{
    if (!std::holds_alternative<ImportColumns>(state()))
        return;
    forgetProgress();
    emit(ImportUpload{});
}

void ImportCubit::emitReview(QList<ImportRowPtr> rows, bool saving)
{
    emit(ImportReview{std::move(rows), saving, m_skipped});
}

void ImportCubit::forgetProgress()
{
    m_accepted.clear();
    m_created = 0;
    m_updated = 0;
    m_errors.clear();
}
