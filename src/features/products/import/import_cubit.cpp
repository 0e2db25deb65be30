#include "features/products/import/import_cubit.h"

#include "core/errors/uncaught.h"
#include "core/files/xlsx_reader.h"
#include "core/utils/fmt.h"
#include "features/products/import/parse_sheet.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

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

// The upload state for a workbook refused at one of the reader's limits.
ImportUpload importRefusal(const XlsxReader::LimitError &refusal)
{
    using Limit = XlsxReader::LimitError::Limit;
    switch (refusal.limit()) {
    case Limit::FileBytes:
    case Limit::PartBytes:
        return {ImportCubit::kTooLarge, refusal.bound()};
    case Limit::Rows:
        return {ImportCubit::kTooManyRows, refusal.bound()};
    case Limit::Cells:
        return {ImportCubit::kTooManyCells, refusal.bound()};
    case Limit::TextChars:
        return {ImportCubit::kTooMuchText, refusal.bound()};
    case Limit::CellChars:
        return {ImportCubit::kCellTooLong, refusal.bound()};
    }
    return {ImportCubit::kUnreadable, 0};
}

// Digits of any script as Latin ones, and in a number the Arabic decimal separator a point; the
// same text, shared and not copied, when it has none of them (nearly always: a sheet of 100,000
// rows would otherwise be copied cell by cell).
QString importLatinDigits(const QString &text, bool number)
{
    const bool other = std::any_of(text.begin(), text.end(), [number](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9) || (number && u == 0x066B);
    });
    if (!other)
        return text;
    QString latin = Fmt::latinDigits(text);
    if (number)
        latin.replace(QChar(u'\u066B'), QLatin1Char('.'));
    return latin;
}

// Two rows of one file with the same barcode would both land on one product: both are
// marked, and either one's change (or removal) clears the other.
void importMarkDuplicateBarcodes(const QList<ImportRowPtr> &rows)
{
    QHash<QString, int> barcodes;
    for (const ImportRowPtr &row : rows)
        if (const QString code = row->value(QStringLiteral("barcode")).trimmed(); !code.isEmpty())
            ++barcodes[code];
    for (const ImportRowPtr &row : rows)
        row->setDuplicateBarcode(barcodes.value(row->value(QStringLiteral("barcode")).trimmed()) > 1);
}

struct ImportReviewRows
{
    QList<ImportRowPtr> rows;
    int skipped = 0;
};

// The rows under the title row as the mapping reads them; a row with fewer than two filled
// cells is skipped. Touches nothing but its arguments, so it may run on a worker.
ImportReviewRows importReviewRows(const SheetRows &sheet, int headerRow, const ImportMapping &mapping,
                                  const QStringList &required, const QSet<std::pair<int, int>> &formulaCells)
{
    ImportReviewRows out;
    const QList<ImportMapping::Entry> &entries = mapping.entries();
    for (int r = headerRow + 1; r < sheet.size(); ++r) {
        const QStringList &row = sheet[r];
        const qsizetype filled = std::count_if(row.begin(), row.end(), [](const QString &t) { return !t.isEmpty(); });
        if (filled < 2) {
            ++out.skipped;
            continue;
        }
        ImportRow::Values values;
        QStringList formulas;
        values.reserve(entries.size());
        for (const auto &[column, field] : entries) {
            values.append({field, column < row.size() ? row[column] : QString()});
            if (!formulaCells.isEmpty() && formulaCells.contains({r, column}))
                formulas << field;
        }
        out.rows.append(std::make_shared<ImportRow>(required, std::move(values), r, std::move(formulas)));
    }
    return out;
}

} // namespace

ImportRow::ImportRow(QStringList required, Values values, int source, QStringList formulas)
    : m_required(std::move(required)), m_values(std::move(values)), m_source(source), m_formulas(std::move(formulas))
{
    for (auto &[key, text] : m_values)
        if (isDigitField(key))
            text = importLatinDigits(text, isNumberField(key));
}

bool ImportRow::isMoneyField(const QString &field)
{
    return field.endsWith(QLatin1String("_price")) || field == QLatin1String("opening_balance");
}

bool ImportRow::isNumberField(const QString &field)
{
    return isMoneyField(field) || field == QLatin1String("quantity") || field == QLatin1String("reorder_level");
}

bool ImportRow::isDigitField(const QString &field)
{
    return isNumberField(field) || field == QLatin1String("barcode");
}

bool ImportRow::decimalComma(const QString &amount)
{
    // One or two digits after the last comma, with no digit or comma further on.
    static const QRegularExpression decimal(QStringLiteral(",\\d{1,2}(?![\\d,])"));
    const QString text = amount.trimmed();
    if (!text.contains(QLatin1Char(',')))
        return false;
    QString bare = text;
    bare.remove(QLatin1Char(','));
    // Not a number with commas at all: that is for the other checks to say.
    if (!ImportGuess::isNumber(bare))
        return false;
    return decimal.match(text).hasMatch();
}

QString ImportRow::value(const QString &field) const
{
    for (const auto &[key, text] : m_values)
        if (key == field)
            return text;
    return {};
}

void ImportRow::setDuplicateBarcode(bool duplicate)
{
    if (duplicate == m_duplicateBarcode)
        return;
    m_duplicateBarcode = duplicate;
    m_valid.reset();
}

void ImportRow::setValue(const QString &field, const QString &text)
{
    m_valid.reset();
    m_lacking.reset();
    m_formulas.removeAll(field);
    const QString kept = isDigitField(field) ? importLatinDigits(text, isNumberField(field)) : text;
    for (auto &[key, old] : m_values) {
        if (key == field) {
            old = kept;
            return;
        }
    }
    m_values.append({field, kept});
}

std::optional<ImportProblem> ImportRow::problem(const QString &field) const
{
    const QString text = value(field).trimmed();
    if (m_formulas.contains(field))
        return ImportProblem::FormulaWithoutResult;
    if (m_required.contains(field)) {
        if (field.endsWith(QLatin1String("_price"))) {
            QString bare = text;
            bare.remove(QLatin1Char(','));
            if (!ImportGuess::isNumber(bare))
                return ImportProblem::Missing;
        } else if (text.isEmpty()) {
            return ImportProblem::Missing;
        }
    }
    if (isNumberField(field) && decimalComma(text))
        return ImportProblem::DecimalComma;
    if (field == QLatin1String("barcode") && m_duplicateBarcode && !text.isEmpty())
        return ImportProblem::DuplicateBarcode;
    return std::nullopt;
}

bool ImportRow::lacksRequired() const
{
    if (!m_lacking)
        m_lacking = std::any_of(m_required.begin(), m_required.end(),
                                [this](const QString &field) { return problem(field) == ImportProblem::Missing; });
    return *m_lacking;
}

bool ImportRow::valid() const
{
    if (m_valid)
        return *m_valid;
    // Each field looked at once: a required field the row lacks altogether, then every value.
    m_valid = std::all_of(m_required.begin(), m_required.end(),
                          [&](const QString &field) {
                              return std::any_of(m_values.begin(), m_values.end(),
                                                 [&](const auto &entry) { return entry.first == field; });
                          })
              && std::none_of(m_values.begin(), m_values.end(), [this](const auto &entry) { return problem(entry.first); });
    return *m_valid;
}

int ImportReview::validCount() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const ImportRowPtr &row) { return row->valid(); }));
}

int ImportReview::lackingCount() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const ImportRowPtr &row) { return row->lacksRequired(); }));
}

ImportCubit::ImportCubit(ImportSpec spec, Upload upload, LocalDb &doubts, QObject *parent)
    : Cubit<ImportState>(ImportUpload{}, parent), m_spec(std::move(spec)), m_upload(std::move(upload)), m_doubts(doubts)
{
}

ImportCubit::ImportCubit(ImportSpec spec, Upload upload, Count count, LocalDb &doubts, QObject *parent)
    : ImportCubit(std::move(spec), std::move(upload), doubts, parent)
{
    m_count = std::move(count);
}

QCoro::Task<> ImportCubit::load(QByteArray bytes)
{
    if (!std::holds_alternative<ImportUpload>(state()))
        co_return;
    const int ticket = ++m_loads;
    QPointer<ImportCubit> self(this);
    ParsedSheet sheet;
    std::optional<ImportUpload> refused;
    try {
        QCoro::Task<ParsedSheet> parsing = parseSheetInBackground(std::move(bytes));
        sheet = co_await std::move(parsing);
    } catch (const XlsxReader::LimitError &limit) {
        refused = importRefusal(limit);
    } catch (...) {
        refused = ImportUpload{kUnreadable};
    }
    if (!self || isClosed() || ticket != m_loads || !std::holds_alternative<ImportUpload>(state()))
        co_return;
    if (refused) {
        emit(std::move(*refused));
        co_return;
    }
    forgetProgress();
    m_rows = std::move(sheet.rows);
    m_formulas.clear();
    for (const QPoint &cell : sheet.formulasWithoutResult)
        m_formulas.insert({cell.y(), cell.x()});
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

void ImportCubit::refuseTooLarge(qint64 maxBytes)
{
    if (!std::holds_alternative<ImportUpload>(state()))
        return;
    ++m_loads;
    emit(ImportUpload{kTooLarge, maxBytes});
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
    // Rows the service took were read with the columns as they were: with other columns they
    // are other rows, and a save starts over.
    if (columns->headerRow != m_reviewHeaderRow || !(columns->mapping == m_reviewMapping))
        forgetProgress();
    m_reviewHeaderRow = columns->headerRow;
    m_reviewMapping = columns->mapping;
    m_skipped = 0;
    m_lastRemoved.reset();
    if (columns->rows.size() - m_reviewHeaderRow - 1 > kRowsReviewedOnTheLoop) {
        Uncaught::detach(reviewOffLoop(columns->rows, m_loads));
        return;
    }
    ImportReviewRows built =
        importReviewRows(columns->rows, m_reviewHeaderRow, m_reviewMapping, m_spec.required, m_formulas);
    m_skipped = built.skipped;
    emitReview(std::move(built.rows));
}

QCoro::Task<> ImportCubit::reviewOffLoop(SheetRows rows, int load)
{
    QPointer<ImportCubit> self(this);
    const int headerRow = m_reviewHeaderRow;
    const ImportMapping mapping = m_reviewMapping;
    QFuture<ImportReviewRows> job =
        QtConcurrent::run([rows, headerRow, mapping, required = m_spec.required, formulas = m_formulas] {
            ImportReviewRows built = importReviewRows(rows, headerRow, mapping, required, formulas);
            importMarkDuplicateBarcodes(built.rows);
            // What the review counts as soon as it is shown, found here rather than on the loop.
            for (const ImportRowPtr &row : std::as_const(built.rows)) {
                row->valid();
                row->lacksRequired();
            }
            return built;
        });
    ImportReviewRows built = co_await job;
    if (!self || isClosed())
        co_return;
    // Shown only over the columns it was built for: another file, title row or column choice
    // since then makes it another review (built by the next press of "Next"), and a second
    // press while this one was made finds the review already there.
    const auto *columns = std::get_if<ImportColumns>(&state());
    if (!columns || load != m_loads || columns->headerRow != headerRow || !(columns->mapping == mapping))
        co_return;
    m_skipped = built.skipped;
    emit(ImportReview{std::move(built.rows), false, m_skipped});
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

json::object ImportCubit::rowMap(const ImportRow &row) const
{
    json::object map;
    for (const auto &[field, text] : row.values()) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            map[field.toStdString()] = trimmed.toStdString();
    }
    return map;
}

UnsureWrite::Verdict ImportCubit::judgeBatch(qsizetype rows, qsizetype keyless, const std::optional<json::object> &before,
                                            const json::object &now)
{
    if (keyless == 0)
        return UnsureWrite::Verdict::absent();
    const json::object *was = before ? Json::objectAt(*before, "meta") : nullptr;
    const json::object *is = Json::objectAt(now, "meta");
    const std::optional<qint64> totalBefore = was ? Json::intOpt(*was, "total") : std::nullopt;
    const std::optional<qint64> totalNow = is ? Json::intOpt(*is, "total") : std::nullopt;
    if (!totalBefore || !totalNow)
        return UnsureWrite::Verdict::unclear();
    const qint64 added = *totalNow - *totalBefore;
    if (added == 0)
        return UnsureWrite::Verdict::absent();
    // Each keyless row adds a record, each keyed one at most one.
    if (added >= keyless && added <= rows)
        return UnsureWrite::Verdict::landed(json::object{{"created", added}});
    // Someone else added or removed records meanwhile.
    return UnsureWrite::Verdict::unclear();
}

namespace {

// A batch's look when the holder was given no count: it places nothing.
QCoro::Task<json::object> importCountNothing()
{
    co_return json::object{};
}

// The service finds an earlier copy of a product by its barcode and updates it; a contact's key
// is the service's own business, so every contact counts as keyless.
qsizetype importKeyless(const json::array &maps, bool products)
{
    qsizetype keyless = 0;
    for (const json::value &map : maps)
        if (!products || !map.is_object() || !map.as_object().contains("barcode"))
            ++keyless;
    return keyless;
}

QString importBatchWhat(const json::array &maps)
{
    const auto nameAt = [&maps](std::size_t i) { return Json::text(maps[i].as_object(), "name"); };
    if (maps.empty())
        return QString();
    return maps.size() == 1 ? nameAt(0)
                            : nameAt(0) + QStringLiteral(" \u2026 ") + nameAt(maps.size() - 1)
                                  + QStringLiteral(" (%1)").arg(maps.size());
}

const json::array &importBatchRows(const json::object &body)
{
    static const json::array none;
    const json::array *rows = Json::arrayAt(body, "rows");
    return rows ? *rows : none;
}

} // namespace

UnsureWrite::Check ImportCubit::batchCheck(const json::array &maps, bool products, const Count &count)
{
    const qsizetype keyless = importKeyless(maps, products);
    UnsureWrite::Check check;
    check.looksBefore = keyless > 0 && bool(count);
    check.look = count ? count : Count(importCountNothing);
    check.judge = [rows = qsizetype(maps.size()), keyless](const std::optional<json::object> &before,
                                                            const json::object &now) {
        return judgeBatch(rows, keyless, before, now);
    };
    return check;
}

UnsureWrite ImportCubit::batchWrite(const Owner &owner) const
{
    UnsureWrite::Place place{&m_doubts, owner.tenant, kDoubtKind, m_spec.type, owner.clock};
    UnsureWrite::CheckOf checkOf = [products = m_spec.isProducts(), count = m_count](const UnsureWrite::Subject &batch) {
        return batchCheck(importBatchRows(batch.body), products, count);
    };
    // Sent only while this holder is open (its page is) and the session that pressed Save stands.
    UnsureWrite::Guard guard = [self = QPointer<const ImportCubit>(this), mine = owner.guard] {
        return self && !self->isClosed() && (!mine || mine());
    };
    return UnsureWrite(std::move(place), std::move(checkOf), std::move(guard));
}

bool ImportCubit::batchInDoubt() const
{
    return batchWrite(m_owner).inDoubt();
}

QCoro::Task<> ImportCubit::save(UnsureWrite::Ask ask, Owner owner)
{
    const ImportReview *current = review();
    if (!current)
        co_return;
    const QList<ImportRowPtr> all = current->rows;
    emitReview(all, true);
    QPointer<ImportCubit> self(this);
    m_owner = owner;
    const UnsureWrite unsure = batchWrite(owner);
    // Back to the review with every row; a page that is gone hears nothing.
    const auto stop = [self, all](std::exception_ptr failure) {
        if (!self || self->isClosed())
            return;
        self->emitReview(all, false);
        if (failure)
            std::rethrow_exception(failure);
    };

    // A batch whose answer was lost, in this run or an earlier one, is placed before anything
    // goes again.
    if (const std::optional<UnsureWrite::Kept> kept = unsure.kept()) {
        UnsureWrite::Settlement settled;
        std::exception_ptr failure;
        bool abandoned = false;
        try {
            QCoro::Task<UnsureWrite::Settlement> settling = unsure.settle(std::move(ask));
            settled = co_await std::move(settling);
        } catch (const UnsureWrite::Abandoned &) {
            abandoned = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || isClosed())
            co_return;
        if (failure || abandoned || settled.settled == UnsureWrite::Settled::keptBack) {
            stop(failure);
            co_return;
        }
        // The rows of this review that went in that batch as they stand now.
        const json::array &sent = importBatchRows(kept->subject.body);
        QList<json::object> unclaimed;
        for (const json::value &map : sent)
            if (map.is_object())
                unclaimed.append(map.as_object());
        QList<int> same;
        for (const ImportRowPtr &row : all) {
            if (!row->valid() || m_accepted.contains(row->source()))
                continue;
            if (const qsizetype at = unclaimed.indexOf(rowMap(*row)); at >= 0) {
                unclaimed.removeAt(at);
                same.append(row->source());
            }
        }
        if (settled.settled == UnsureWrite::Settled::landed) {
            // The service's records show the batch, not what it said of each row: its rows are
            // saved, and counted apart.
            for (const int source : same)
                m_accepted.insert(source);
            m_settled += same.size();
        } else if (settled.asked || importKeyless(sent, m_spec.isProducts()) == 0) {
            // Sent again without the records saying the first never landed: what the service
            // calls updated of these rows may be what that batch added.
            for (const int source : same)
                m_resent.insert(source);
        }
    }

    // A save that stopped at a failed batch left the batches before it with the service: they
    // are not sent again, and their counts and error lines stand.
    QList<ImportRowPtr> toSend;
    for (const ImportRowPtr &row : all)
        if (row->valid() && !m_accepted.contains(row->source()))
            toSend.append(row);

    for (qsizetype start = 0; start < toSend.size(); start += kBatchSize) {
        const QList<ImportRowPtr> batch = toSend.mid(start, kBatchSize);
        json::array maps;
        maps.reserve(size_t(batch.size()));
        for (const ImportRowPtr &row : batch)
            maps.push_back(rowMap(*row));

        json::object data;
        std::exception_ptr failure;
        bool abandoned = false;
        try {
            const UnsureWrite::Subject subject{.body = json::object{{"rows", maps}},
                                               .what = importBatchWhat(maps),
                                               .amount = double(maps.size())};
            QCoro::Task<json::object> sending = unsure.send([upload = m_upload, maps] { return upload(maps); }, subject);
            data = co_await std::move(sending);
        } catch (const UnsureWrite::Abandoned &) {
            abandoned = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || isClosed())
            co_return;
        if (abandoned) {
            stop({});
            co_return;
        }
        const std::optional<double> created = failure ? std::nullopt : Json::numOpt(Json::find(data, "created"));
        const std::optional<double> updated = failure ? std::nullopt : Json::numOpt(Json::find(data, "updated"));
        if (!failure && (!created || !updated))
            failure = std::make_exception_ptr(Json::FormatError("An import reply without its created and updated counts."));
        if (failure) {
            stop(failure);
            co_return;
        }

        const json::object *errors = Json::objectAt(data, "errors");
        QStringList lines;
        if (errors) {
            for (const auto &entry : *errors) {
                const std::optional<qint64> n = importRowNumber(entry.key());
                if (!n || *n < 1 || *n > batch.size()) {
                    failure = std::make_exception_ptr(Json::FormatError(
                        "An import reply naming a row that was not in its batch: "
                        + std::string(entry.key().data(), entry.key().size())));
                    break;
                }
                lines << batch[*n - 1]->value(QStringLiteral("name")) + QStringLiteral(": ")
                             + importMessageText(entry.value());
            }
        }
        if (failure) {
            stop(failure);
            co_return;
        }

        qint64 resent = 0;
        for (const ImportRowPtr &row : batch)
            resent += m_resent.contains(row->source()) ? 1 : 0;
        const qint64 unknown = std::min(qint64(*updated), resent);
        m_created += qint64(*created);
        m_updated += qint64(*updated) - unknown;
        m_settled += unknown;
        m_errors << lines;
        for (const ImportRowPtr &row : batch)
            m_accepted.insert(row->source());
    }
    ImportDone done{m_created, m_updated, m_errors, m_settled};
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
    importMarkDuplicateBarcodes(rows);
    emit(ImportReview{std::move(rows), saving, m_skipped});
}

void ImportCubit::forgetProgress()
{
    m_accepted.clear();
    m_created = 0;
    m_updated = 0;
    m_errors.clear();
    m_settled = 0;
    m_resent.clear();
}
