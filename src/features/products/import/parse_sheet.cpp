#include "features/products/import/parse_sheet.h"

#include "core/files/xlsx_reader.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>
#include <map>

ParsedSheet readSheet(const QByteArray &bytes)
{
    const XlsxReader::Limits limits;
    const QList<XlsxRow> filled = XlsxReader::firstSheet(bytes, limits);
    // Kept columns in ascending order, each with its new position.
    std::map<int, int> kept;
    for (const XlsxRow &row : filled)
        for (const XlsxCell &cell : row.cells)
            kept.emplace(cell.column, 0);
    int next = 0;
    for (auto &[column, position] : kept)
        position = next++;
    // Every row grows to the widest: few cells scattered over far columns would otherwise
    // make a table far larger than the cells the reader let through.
    if (qint64(filled.size()) * next > limits.cells)
        throw XlsxReader::LimitError(XlsxReader::LimitError::Limit::Cells, limits.cells,
                                     QStringLiteral("too many rows by columns"));

    ParsedSheet sheet;
    sheet.rows.reserve(filled.size());
    for (const XlsxRow &row : filled) {
        QStringList texts(next);
        for (const XlsxCell &cell : row.cells) {
            const int position = kept.at(cell.column);
            texts[position] = cell.text;
            if (cell.formulaWithoutResult)
                sheet.formulasWithoutResult.append(QPoint(position, int(sheet.rows.size())));
        }
        sheet.rows.append(std::move(texts));
    }
    return sheet;
}

SheetRows parseSheet(const QByteArray &bytes)
{
    return readSheet(bytes).rows;
}

QCoro::Task<ParsedSheet> parseSheetInBackground(QByteArray bytes)
{
    struct Outcome
    {
        ParsedSheet sheet;
        std::exception_ptr failure;
    };
    // The bytes go to the worker as they are, and are let go there. A copy made here held the
    // window still while its fresh pages were faulted in (a second or so for a 36 MB workbook
    // on a virtual machine); a caller that keeps the bytes too shares them safely, as a write
    // to its own copy would copy it first.
    QFuture<Outcome> job = QtConcurrent::run([own = std::move(bytes)]() -> Outcome {
        try {
            return {readSheet(own), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    });
    Outcome outcome = co_await job;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(outcome.sheet);
}
