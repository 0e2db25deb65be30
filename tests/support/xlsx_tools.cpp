/*
 * Reads and makes workbooks with tools other than the program's own code, by running Python with
 * openpyxl, or LibreOffice, as child processes. Each call works in a temporary folder that is
 * deleted on return, so files pass in and out only as bytes. `read` reports a workbook's first
 * sheet as JSON, `make` runs a script that saves a workbook, and `libreOfficeCsv` converts one to
 * rows of text. A failed step is recorded as a test failure and an empty result is returned, so
 * the calling test goes on running and must cope with that.
 */
#include "support/xlsx_tools.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Prints one JSON object about the first sheet, with cells keyed by coordinate such as "B3". A
// cell appears only if it has a value or a style. Colours not stored as plain RGB come out as
// null, as do fills that aren't solid, and date-times become ISO text because JSON has no type for
// them. `rtlMarks` counts the word in the sheet's raw XML, which shows a repeated mark that the
// boolean `rightToLeft` would hide.
constexpr const char *kReader = R"(
import json, sys, zipfile, datetime
import openpyxl
path = sys.argv[1]
book = openpyxl.load_workbook(path)
ws = book.worksheets[0]
def colour(c):
    if c is None or c.type != 'rgb':
        return None
    return c.rgb
out = {
    'sheet': ws.title,
    'rightToLeft': bool(ws.sheet_view.rightToLeft),
    'rtlMarks': zipfile.ZipFile(path).read('xl/worksheets/sheet1.xml').decode().count('rightToLeft'),
    'maxColumn': ws.max_column,
    'merges': sorted(str(r) for r in ws.merged_cells.ranges),
    'heights': {str(k): v.height for k, v in ws.row_dimensions.items() if v.height is not None},
    'widths': {k: v.width for k, v in ws.column_dimensions.items() if v.width},
    'freeze': ws.freeze_panes,
    'autoFilter': ws.auto_filter.ref,
    'fitToPage': bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
    # Absent, both count 1 (the file format's default).
    'fitToWidth': 1 if ws.page_setup.fitToWidth is None else int(ws.page_setup.fitToWidth),
    'fitToHeight': 1 if ws.page_setup.fitToHeight is None else int(ws.page_setup.fitToHeight),
    'cells': {},
}
for row in ws.iter_rows():
    for cell in row:
        if cell.has_style or cell.value is not None:
            value = cell.value
            if isinstance(value, datetime.datetime):
                value = value.isoformat()
            fill = cell.fill.fgColor if cell.fill and cell.fill.fill_type == 'solid' else None
            out['cells'][cell.coordinate] = {
                'value': value, 'type': cell.data_type,
                'font': cell.font.name, 'size': cell.font.sz, 'bold': bool(cell.font.b),
                'italic': bool(cell.font.i), 'color': colour(cell.font.color),
                'fill': colour(fill),
                'top': cell.border.top.style, 'topColor': colour(cell.border.top.color),
                'bottom': cell.border.bottom.style, 'bottomColor': colour(cell.border.bottom.color),
                'format': cell.number_format, 'horizontal': cell.alignment.horizontal,
                'vertical': cell.alignment.vertical, 'wrap': bool(cell.alignment.wrap_text),
                'shrink': bool(cell.alignment.shrink_to_fit),
            }
print(json.dumps(out))
)";

// Put in front of the script given to `make`. `patch` and `rename` reopen the file at `path`, so
// the script has to call `save` before them. `_rewrite` reads every zip member into memory before
// it opens the same path for writing, which empties the file. `patch` hands one member's decoded
// text to `edit`, and `rename` changes a member's name and keeps its data.
constexpr const char *kMakerPrelude = R"(
import sys, zipfile, datetime
import openpyxl
path = sys.argv[1]
def save(book):
    book.save(path)
def _rewrite(change):
    src = zipfile.ZipFile(path)
    items = [(i, src.read(i.filename)) for i in src.infolist()]
    src.close()
    out = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)
    for info, data in items:
        name, data = change(info.filename, data)
        out.writestr(name, data)
    out.close()
def patch(member, edit):
    _rewrite(lambda n, d: (n, edit(d.decode()).encode()) if n == member else (n, d))
def rename(old, new):
    _rewrite(lambda n, d: (new, d) if n == old else (n, d))
)";

QString python()
{
    // Debian's interpreter carries python3-openpyxl; a user's own may not.
    if (QFile::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    // Empty when there is no Python at all; the process then fails to start and the callers report
    // it as a failure.
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

} // namespace

QJsonObject XlsxTools::read(const QByteArray &xlsx)
{
    // Declared before the file and the process, so the folder is removed after both are gone.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    // A short write counts as a failure too, so a cut-off workbook is never handed to the reader.
    if (!file.open(QIODevice::WriteOnly) || file.write(xlsx) != xlsx.size()) {
        ADD_FAILURE() << "cannot write the workbook";
        return {};
    }
    // Flushes buffered bytes to disk before another process opens the file.
    file.close();
    QProcess process;
    // With `-c` the first argument after the code is `sys.argv[1]`, where the script looks for the
    // path.
    process.start(python(), {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    // False after 60 seconds and also when the process never started; an exception in the script
    // shows as a non-zero exit code.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QByteArray XlsxTools::make(const QString &script)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.xlsx"));
    QProcess process;
    // The two texts are joined into one program, so the script's top-level lines must start
    // without indentation.
    process.start(python(), {QStringLiteral("-c"), QString::fromUtf8(kMakerPrelude) + script, path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    QFile file(path);
    // A script can end well without calling `save`, and then there is no file to open.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "openpyxl wrote no workbook";
        return {};
    }
    return file.readAll();
}

// `nullopt` means only that LibreOffice isn't installed, so a caller can tell that apart from a
// failed conversion, which gives an empty list.
std::optional<QList<QStringList>> XlsxTools::libreOfficeCsv(const QByteArray &xlsx)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return std::nullopt;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xlsx) != xlsx.size()) {
        ADD_FAILURE() << "cannot write the workbook";
        return QList<QStringList>{};
    }
    file.close();
    QProcess process;
    // A profile of its own: a user's running office would otherwise take the job.
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder.filePath(QStringLiteral("profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):9,34,76"), QStringLiteral("--outdir"),
                            folder.path(), path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        ADD_FAILURE() << "soffice failed: " << process.readAllStandardError().toStdString();
        return QList<QStringList>{};
    }
    // The converter keeps the input's base name, so book.xlsx becomes book.csv in the output
    // folder.
    QFile csv(folder.filePath(QStringLiteral("book.csv")));
    if (!csv.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "soffice wrote no CSV";
        return QList<QStringList>{};
    }
    QList<QStringList> rows;
    for (const QByteArray &line : csv.readAll().split('\n')) {
        // Drops the piece after the last line break, and any other empty line as well, so row
        // indexes count only lines with content.
        if (line.isEmpty())
            continue;
        // Cells are tab-separated and hold no tabs or quotes here, so a split is enough.
        QStringList cells;
        for (QString cell : QString::fromUtf8(line).split(QLatin1Char('\t'))) {
            // Takes off one pair of enclosing quotes, so "12" in quotes becomes 12. The size check
            // leaves a cell that is a single quote alone, since that one character both starts and
            // ends it.
            if (cell.startsWith(QLatin1Char('"')) && cell.endsWith(QLatin1Char('"')) && cell.size() >= 2)
                cell = cell.mid(1, cell.size() - 2);
            cells << cell;
        }
        rows << cells;
    }
    return rows;
}
