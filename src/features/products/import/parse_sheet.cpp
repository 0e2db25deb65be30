#include "features/products/import/parse_sheet.h"

#include "core/files/xlsx_reader.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>
#include <map>

SheetRows parseSheet(const QByteArray &bytes)
{
    const QList<XlsxRow> filled = XlsxReader::firstSheet(bytes);
    // Kept columns in ascending order, each with its new position.
    std::map<int, int> kept;
    for (const XlsxRow &row : filled)
        for (const XlsxCell &cell : row.cells)
            kept.emplace(cell.column, 0);
    int next = 0;
    for (auto &[column, position] : kept)
        position = next++;

    SheetRows rows;
    rows.reserve(filled.size());
    for (const XlsxRow &row : filled) {
        QStringList texts(next);
        for (const XlsxCell &cell : row.cells)
            texts[kept.at(cell.column)] = cell.text;
        rows.append(std::move(texts));
    }
    return rows;
}

QCoro::Task<SheetRows> parseSheetInBackground(QByteArray bytes)
{
    // A deep copy: the worker shares nothing with the caller, not even a reference count.
    const QByteArray own(bytes.constData(), bytes.size());
    bytes = QByteArray();
    struct Outcome
    {
        SheetRows rows;
        std::exception_ptr failure;
    };
    QFuture<Outcome> job = QtConcurrent::run([own]() -> Outcome {
        try {
            return {parseSheet(own), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    });
    Outcome outcome = co_await job;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(outcome.rows);
}
