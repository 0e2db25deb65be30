// The workbook writer and the ZIP library it needs, kept in the spreadsheets module.
#include "modules/spreadsheets/workbook_writer.h"

#include "core/errors/platform_errors.h"
#include "core/utils/money.h"

#include <QFile>
#include <QTemporaryDir>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Colours are 0xRRGGBB, the form the writer takes.
constexpr lxw_color_t kTeal = 0x13928C;
constexpr lxw_color_t kCoral = 0xEF4B45;
constexpr lxw_color_t kNavy = 0x12384A;
constexpr lxw_color_t kCreamLight = 0xF8F6F1;
constexpr lxw_color_t kCream = 0xF1EDE3;
constexpr lxw_color_t kGrey = 0x64748B;
constexpr lxw_color_t kLine = 0xE2E8F0;
constexpr lxw_color_t kWhite = 0xFFFFFF;
// The writer keeps colours without their alpha. The data cells' text is written in a colour
// nothing else uses and given its alpha (DD000000) in the finished package.
constexpr lxw_color_t kDataTextMark = 0x000001;
// Must match, byte for byte, how the writer spells kDataTextMark in the stylesheet: an opaque
// alpha FF, then the six digits. If the mark changes, both constants change together, or the
// replacement finds nothing and the text stays nearly black and opaque.
constexpr const char *kDataTextMarkXml = "rgb=\"FF000001\"";
constexpr const char *kDataTextXml = "rgb=\"DD000000\"";

// The part after the semicolon is for negative numbers: -1234 shows as -1,234 in red.
constexpr const char *kWholeFormat = "#,##0;[Red]-#,##0";
constexpr const char *kDecimalFormat = "#,##0.00;[Red]-#,##0.00";
// Weighed quantities: grams are the third decimal of a kilogram.
constexpr const char *kThreeDecimalFormat = "#,##0.000;[Red]-#,##0.000";
constexpr const char *kDateFormat = "yyyy-mm-dd";
constexpr const char *kDateTimeFormat = "yyyy-mm-dd hh:mm";

// Whether a value is written as a number cell. Infinity and NaN are not, since a sheet has no
// number for them: such a value counts as having no length and its cell is left empty.
bool isNumber(const ExcelValue &value)
{
    if (std::holds_alternative<qint64>(value))
        return true;
    if (const double *real = std::get_if<double>(&value))
        return std::isfinite(*real);
    if (const ExcelMoney *money = std::get_if<ExcelMoney>(&value))
        return std::isfinite(money->amount);
    if (const ExcelQuantity *quantity = std::get_if<ExcelQuantity>(&value))
        return std::isfinite(quantity->amount);
    return false;
}

// The nudge follows the sign, so ties go away from zero on both sides: 0.0005 gives 0.001 and
// -0.0005 gives -0.001.
double excelThousandths(double x)
{
    // Nudged like the cents are, so 0.0005 stored as 0.000499… still rounds up.
    const double scaled = x * 1000;
    return std::round(scaled + (scaled >= 0 ? 1e-6 : -1e-6)) / 1000;
}

// The number a cell holds: money to the cent and quantities to the thousandth, so that what
// the sheet shows is what it sums.
double numberOf(const ExcelValue &value)
{
    if (const qint64 *whole = std::get_if<qint64>(&value))
        return double(*whole);
    if (const ExcelMoney *money = std::get_if<ExcelMoney>(&value))
        return roundCents(money->amount);
    if (const ExcelQuantity *quantity = std::get_if<ExcelQuantity>(&value))
        return excelThousandths(quantity->amount);
    // For a value isNumber has accepted, only a plain double is left here, and it is kept
    // unrounded. std::get throws for text or a moment, so isNumber must be asked first.
    return std::get<double>(value);
}

bool isWhole(double value) { return value == std::round(value); }

// Whether a quantity needs its third decimal to be shown as it is.
bool needsThousandths(double value)
{
    // 1.25 becomes 125, a whole number, so two decimals are enough; 1.255 becomes 125.5 and needs
    // the third. The margin takes up binary error, such as 1.1 * 100 coming out a hair above 110.
    const double cents = value * 100;
    return std::fabs(cents - std::round(cents)) > 1e-6;
}

// Counts code points, not UTF-16 units: an emoji stored as a surrogate pair counts once.
qsizetype codePoints(const QString &text) { return qsizetype(text.toUcs4().size()); }

// How many characters a value takes in its column, for the column's width.
qsizetype lengthOf(const ExcelValue &value)
{
    // The longer date format, yyyy-mm-dd hh:mm, takes 16 characters; one more is spare. Moments
    // shown as a date alone get the same room.
    if (std::holds_alternative<QDateTime>(value))
        return 17;
    if (isNumber(value)) {
        const double number = numberOf(value);
        // The 2 stands for the thousands separators: 1234567 has 7 digits and counts 9, the length
        // of 1,234,567. It is a flat allowance, so 1234 counts 6 where 5 are shown.
        if (isWhole(number))
            return QString::number(number, 'f', 0).size() + (std::fabs(number) >= 1000 ? 2 : 0);
        const int decimals = std::holds_alternative<ExcelQuantity>(value) && needsThousandths(number) ? 3 : 2;
        // The 3 leaves room for separators and a sign: 1234.5 is measured as 1234.50, 7
        // characters, and counts 10.
        return QString::number(number, 'f', decimals).size() + 3;
    }
    if (const QString *text = std::get_if<QString>(&value))
        return codePoints(*text);
    return 0;
}

// Takes the moment's own clock reading, with no change of time zone. Milliseconds become a
// fraction of the seconds: 5 s and 250 ms give 5.25.
lxw_datetime dateOf(const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(),
            time.second() + time.msec() / 1000.0};
}

std::string utf8(const QString &text) { return text.toStdString(); }

// What the cells of one column share. A format left unset means that no number, or no data-row
// date, was found in the column.
struct Column
{
    std::optional<const char *> numberFormat;
    std::optional<const char *> dateFormat;
    double width = 12;
};

// Number and date formats and the width of every column.
std::vector<Column> columnsOf(const ExcelSheet &sheet, int count)
{
    std::vector<Column> columns(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        // The whole column is looked at before any format is chosen, so that its numbers line up
        // with the same decimals: 5 and 2.5 together are shown as 5.00 and 2.50.
        bool anyNumber = false, allWhole = true, anyThousandths = false, anyDate = false, anyTime = false;
        qsizetype longest = c < sheet.headers.size() ? codePoints(sheet.headers.at(c)) : 0;
        const auto look = [&](const ExcelRow &row, bool dataRow) {
            // A row may be shorter than the header row; the missing cell has no say in format or
            // width.
            if (std::size_t(c) >= row.size())
                return;
            const ExcelValue &value = row[std::size_t(c)];
            longest = std::max(longest, lengthOf(value));
            if (isNumber(value)) {
                anyNumber = true;
                // Judged on the rounded number the cell will hold, not on the value as it came in.
                allWhole = allWhole && isWhole(numberOf(value));
                anyThousandths = anyThousandths
                                 || (std::holds_alternative<ExcelQuantity>(value) && needsThousandths(numberOf(value)));
            } else if (const QDateTime *moment = std::get_if<QDateTime>(&value); moment && dataRow) {
                // Only data rows choose the date format. A moment in the totals row widens the
                // column and does nothing else here.
                anyDate = true;
                // Seconds do not count: a moment at 00:00:30 still shows as a date alone.
                anyTime = anyTime || moment->time().hour() != 0 || moment->time().minute() != 0;
            }
        };
        for (const ExcelRow &row : sheet.rows)
            look(row, true);
        if (sheet.totals)
            look(*sheet.totals, false);
        Column &column = columns[std::size_t(c)];
        // Whole numbers take precedence, then thousandths, then cents. Only quantities ask for
        // thousandths: 2 and 1.255 as quantities show as 2.000 and 1.255, while a plain 1.255 gets
        // the two-decimal format.
        if (anyNumber)
            column.numberFormat = allWhole ? kWholeFormat : anyThousandths ? kThreeDecimalFormat : kDecimalFormat;
        if (anyDate)
            column.dateFormat = anyTime ? kDateTimeFormat : kDateFormat;
        // Ten characters give a width of 16. Up to 6 characters the result falls below 12 and is
        // raised to it; from 40 on (40 * 1.2 + 4 = 52) the column stops growing.
        column.width = std::clamp(double(longest) * 1.2 + 4, 12.0, 52.0);
    }
    return columns;
}

// The workbook's formats, made once per look; the writer owns them.
class Styles
{
public:
    // Text starts at the side reading starts from, so a right-to-left sheet aligns it right.
    Styles(lxw_workbook *book, bool rightToLeft)
        : m_book(book), m_textAlign(rightToLeft ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT)
    {
    }

    lxw_format *storeBand()
    {
        return once(m_store, [&](lxw_format *f) {
            font(f, 17, kWhite, true);
            fill(f, kTeal);
            format_set_align(f, m_textAlign);
            format_set_bottom(f, LXW_BORDER_MEDIUM);
            format_set_bottom_color(f, kCoral);
        });
    }
    lxw_format *titleBand()
    {
        return once(m_title, [&](lxw_format *f) {
            font(f, 14, kNavy, true);
            fill(f, kCreamLight);
            format_set_align(f, m_textAlign);
        });
    }
    lxw_format *subtitleBand()
    {
        return once(m_subtitle, [&](lxw_format *f) {
            font(f, 9, kGrey, false);
            fill(f, kCreamLight);
            format_set_align(f, m_textAlign);
        });
    }
    lxw_format *header()
    {
        return once(m_header, [&](lxw_format *f) {
            font(f, 11, kWhite, true);
            fill(f, kNavy);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_text_wrap(f);
            format_set_bottom(f, LXW_BORDER_MEDIUM);
            format_set_bottom_color(f, kTeal);
        });
    }
    lxw_format *footerBand()
    {
        return once(m_footer, [&](lxw_format *f) {
            font(f, 8, kGrey, false);
            format_set_italic(f);
            format_set_align(f, LXW_ALIGN_CENTER);
        });
    }
    // A data cell: striped or not, centred for numbers and moments, with its number format.
    lxw_format *data(bool striped, bool centred, const char *numberFormat)
    {
        // The key holds each argument that changes the look, so equal requests share one format;
        // no number format is keyed as empty text. A new key starts with a null pointer, which
        // once() takes as not made yet, and the reference lets it store the new format in the map.
        lxw_format *&slot = m_data[{striped, centred, numberFormat ? std::string(numberFormat) : std::string()}];
        return once(slot, [&](lxw_format *f) {
            // Only data cells take the marked colour, so the later replacement in the stylesheet
            // leaves bands, header and totals as they are.
            font(f, 10, kDataTextMark, false);
            if (striped)
                fill(f, kCreamLight);
            format_set_align(f, centred ? uint8_t(LXW_ALIGN_CENTER) : m_textAlign);
            format_set_bottom(f, LXW_BORDER_THIN);
            format_set_bottom_color(f, kLine);
            if (numberFormat)
                format_set_num_format(f, numberFormat);
        });
    }
    lxw_format *totals(bool centred, const char *numberFormat)
    {
        // Cached like the data formats, but without stripes: there is one totals row.
        lxw_format *&slot = m_totals[{centred, numberFormat ? std::string(numberFormat) : std::string()}];
        return once(slot, [&](lxw_format *f) {
            font(f, 11, kNavy, true);
            fill(f, kCream);
            format_set_align(f, centred ? uint8_t(LXW_ALIGN_CENTER) : m_textAlign);
            format_set_top(f, LXW_BORDER_MEDIUM);
            format_set_top_color(f, kTeal);
            format_set_bottom(f, LXW_BORDER_MEDIUM);
            format_set_bottom_color(f, kTeal);
            if (numberFormat)
                format_set_num_format(f, numberFormat);
        });
    }

private:
    // Fills an empty slot and hands the same format back from then on. The font name and the
    // vertical centring are common to all looks; `setup` may then set a horizontal alignment
    // without undoing the vertical one, as the writer keeps the two apart.
    template<typename Setup>
    lxw_format *once(lxw_format *&slot, Setup setup)
    {
        if (!slot) {
            slot = workbook_add_format(m_book);
            format_set_font_name(slot, "Segoe UI");
            format_set_align(slot, LXW_ALIGN_VERTICAL_CENTER);
            setup(slot);
        }
        return slot;
    }
    static void font(lxw_format *f, double size, lxw_color_t colour, bool bold)
    {
        format_set_font_size(f, size);
        format_set_font_color(f, colour);
        if (bold)
            format_set_bold(f);
    }
    static void fill(lxw_format *f, lxw_color_t colour)
    {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, colour);
    }

    // Borrowed. The formats are freed with the workbook, so none may be used once it is closed.
    lxw_workbook *m_book;
    uint8_t m_textAlign;
    lxw_format *m_store = nullptr;
    lxw_format *m_title = nullptr;
    lxw_format *m_subtitle = nullptr;
    lxw_format *m_header = nullptr;
    lxw_format *m_footer = nullptr;
    std::map<std::tuple<bool, bool, std::string>, lxw_format *> m_data;
    std::map<std::tuple<bool, std::string>, lxw_format *> m_totals;
};

// Turns the writer's error code into an exception that names the step, so a refused cell ends the
// export instead of leaving a gap in it.
void check(lxw_error error, const char *what)
{
    if (error != LXW_NO_ERROR)
        throw FileSystemError(QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(lxw_strerror(error))));
}

// Lays the sheet out from top to bottom: bands, a gap, the header, data rows, totals if there are
// any, another gap and the footer. The file at `path` is complete only once the workbook has been
// closed without an error.
void writeWorkbook(const ExcelSheet &sheet, const QString &name, const QString &path, const QString &scratch)
{
    const std::string file = utf8(path);
    // The options take a writable char pointer, so the text needs a string of its own that
    // outlives the call.
    std::string tmpdir = utf8(scratch);
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    lxw_workbook *book = workbook_new_opt(file.c_str(), &options);
    if (!book)
        throw FileSystemError(QStringLiteral("the workbook could not be started"));
    // workbook_close both writes the file and frees the workbook, even when it fails, so it may
    // run only once. The pointer is emptied before the call, and a second call here does nothing.
    const auto closeOnce = [&book] {
        lxw_error error = LXW_NO_ERROR;
        if (book)
            error = workbook_close(std::exchange(book, nullptr));
        return error;
    };
    try {
        // A name the writer refuses (an apostrophe at either end) keeps the default name:
        // the export matters more than the sheet's name.
        const std::string nameText = utf8(name);
        // Sheet1 is what the writer calls a first sheet by itself, so that name is left to it, as
        // is an empty one.
        const bool named = !name.isEmpty() && name != QStringLiteral("Sheet1")
                           && workbook_validate_sheet_name(book, nameText.c_str()) == LXW_NO_ERROR;
        lxw_worksheet *ws = workbook_add_worksheet(book, named ? nameText.c_str() : nullptr);
        if (!ws)
            throw FileSystemError(QStringLiteral("the sheet could not be added"));
        if (sheet.rightToLeft)
            worksheet_right_to_left(ws);

        Styles styles(book, sheet.rightToLeft);
        // At least one column, so that the bands have a cell to go in when there are no headers.
        // Values beyond the last header are not written.
        const int count = std::max<int>(1, int(sheet.headers.size()));
        const std::vector<Column> columns = columnsOf(sheet, count);
        // Shared by the lambdas below, which write to whatever row it stands on. It moves on only
        // when a row is finished, so the order of the blocks is the order on the sheet.
        lxw_row_t row = 0;
        const auto band = [&](const QString &text, double height, lxw_format *format) {
            const std::string value = utf8(text);
            worksheet_set_row(ws, row, height, nullptr);
            // The writer refuses to merge a single cell, so a one-column sheet gets its band as a
            // plain string.
            if (count >= 2)
                check(worksheet_merge_range(ws, row, 0, row, lxw_col_t(count - 1), value.c_str(), format), "merge");
            else
                check(worksheet_write_string(ws, row, 0, value.c_str(), format), "band");
            ++row;
        };
        band(sheet.storeName, 34, styles.storeBand());
        band(sheet.title, 28, styles.titleBand());
        if (!sheet.subtitle.isEmpty())
            band(sheet.subtitle, 20, styles.subtitleBand());
        // An empty, low row that sets the bands apart from the table.
        worksheet_set_row(ws, row++, 8, nullptr);

        worksheet_set_row(ws, row, 30, nullptr);
        for (int c = 0; c < int(sheet.headers.size()); ++c)
            check(worksheet_write_string(ws, row, lxw_col_t(c), utf8(sheet.headers.at(c)).c_str(), styles.header()),
                  "header");
        ++row;

        enum class Kind { text, number, moment };
        // `style` gives the look of a cell of a kind; only the kinds written are made.
        const auto cell = [&](lxw_col_t c, const ExcelValue &value, const auto &style) {
            // Numbers are asked about first; what is neither a number nor a moment falls through
            // to text.
            if (isNumber(value))
                return worksheet_write_number(ws, row, c, numberOf(value), style(Kind::number));
            if (const QDateTime *at = std::get_if<QDateTime>(&value)) {
                lxw_datetime when = dateOf(*at);
                return worksheet_write_datetime(ws, row, c, &when, style(Kind::moment));
            }
            const QString *own = std::get_if<QString>(&value);
            // With a format, an empty string still makes a blank cell that carries it, so fill and
            // border run unbroken across missing values. The temporary UTF-8 text lives until the
            // call has returned.
            return worksheet_write_string(ws, row, c, own ? utf8(*own).c_str() : "", style(Kind::text));
        };
        const auto valueAt = [](const ExcelRow &values, int c) -> const ExcelValue & {
            // Static because a reference to it is returned; it stands in for the cells a short row
            // lacks.
            static const ExcelValue none;
            return std::size_t(c) < values.size() ? values[std::size_t(c)] : none;
        };
        bool striped = false;
        for (const ExcelRow &values : sheet.rows) {
            worksheet_set_row(ws, row, 22, nullptr);
            for (int c = 0; c < count; ++c) {
                const Column &column = columns[std::size_t(c)];
                check(cell(lxw_col_t(c), valueAt(values, c),
                           [&](Kind kind) {
                               switch (kind) {
                               // A number in this column has already made columnsOf choose a
                               // number format, so the null fallback is for form only.
                               case Kind::number: return styles.data(striped, true, column.numberFormat.value_or(nullptr));
                               case Kind::moment: return styles.data(striped, true, column.dateFormat.value_or(kDateFormat));
                               case Kind::text: break;
                               }
                               return styles.data(striped, false, nullptr);
                           }),
                      "cell");
            }
            // The first data row is plain, the second filled, and so on.
            striped = !striped;
            ++row;
        }
        if (sheet.totals) {
            worksheet_set_row(ws, row, 26, nullptr);
            for (int c = 0; c < count; ++c) {
                const Column &column = columns[std::size_t(c)];
                check(cell(lxw_col_t(c), valueAt(*sheet.totals, c),
                           [&](Kind kind) {
                               switch (kind) {
                               case Kind::number: return styles.totals(true, column.numberFormat.value_or(nullptr));
                               // Here the fallback matters: columnsOf takes no date format from
                               // the totals, so a moment under a column without dates is shown as
                               // a plain date. Unlike in data rows it is aligned as text.
                               case Kind::moment: return styles.totals(false, column.dateFormat.value_or(kDateFormat));
                               case Kind::text: break;
                               }
                               return styles.totals(false, nullptr);
                           }),
                      "totals");
            }
            ++row;
        }
        worksheet_set_row(ws, row++, 10, nullptr);
        band(QStringLiteral("Tavlino"), 18, styles.footerBand());
        // Sets widths only: with a null format the column adds no look of its own, and each
        // written cell keeps the one it was given.
        for (int c = 0; c < count; ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columns[std::size_t(c)].width, nullptr);
    } catch (...) {
        // Closed only to free the workbook. Its error is dropped, so the caller sees the failure
        // that came first.
        closeOnce();
        throw;
    }
    // The package is put together on closing, so trouble with the disk may show up only here.
    check(closeOnce(), "workbook");
}

// Every part of the package as it was, in its order, the styles' marked colour given its alpha.
void withTextAlpha(const QString &path, const QString &patchedPath)
{
    const std::string from = utf8(path);
    const std::string to = utf8(patchedPath);
    const std::unique_ptr<void, int (*)(unzFile)> in(unzOpen(from.c_str()), unzClose);
    if (!in)
        throw ArchiveFormatError(QStringLiteral("the workbook package cannot be read"));
    // Closing the output writes the ZIP's central directory, without which the archive cannot be
    // opened. That happens when `out` goes out of scope, so the patched file may be read only
    // after this function has returned.
    const std::unique_ptr<void, void (*)(zipFile)> out(zipOpen(to.c_str(), APPEND_STATUS_CREATE),
                                                       [](zipFile f) { zipClose(f, nullptr); });
    if (!out)
        throw FileSystemError(QStringLiteral("the workbook package cannot be written"));
    for (int more = unzGoToFirstFile(in.get()); more == UNZ_OK; more = unzGoToNextFile(in.get())) {
        unz_file_info info{};
        char name[512] = {};
        if (unzGetCurrentFileInfo(in.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(in.get()) != UNZ_OK)
            throw ArchiveFormatError(QStringLiteral("a part of the workbook cannot be read"));
        // The buffer starts uninitialised, which is fine only because the read must fill it to the
        // last byte; a shorter count or a negative error code fails the comparison below.
        QByteArray part(qsizetype(info.uncompressed_size), Qt::Uninitialized);
        // An empty part is not read at all: its count of 0 already equals its size.
        const int read = part.isEmpty() ? 0 : unzReadCurrentFile(in.get(), part.data(), unsigned(part.size()));
        unzCloseCurrentFile(in.get());
        if (read != part.size())
            throw ArchiveFormatError(QStringLiteral("a part of the workbook is cut short"));
        // Only the stylesheet is touched, so cell text that happens to look like the mark stays as
        // it was written.
        if (qstrcmp(name, "xl/styles.xml") == 0)
            part.replace(kDataTextMarkXml, kDataTextXml);
        // Reading and writing have date structures of their own, hence the copy field by field.
        // The DOS date stays zero, which makes the library use these fields.
        zip_fileinfo stamp{};
        stamp.tmz_date = {info.tmu_date.tm_sec, info.tmu_date.tm_min, info.tmu_date.tm_hour,
                          info.tmu_date.tm_mday, info.tmu_date.tm_mon, info.tmu_date.tm_year};
        if (zipOpenNewFileInZip(out.get(), name, &stamp, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION)
                != ZIP_OK
            || zipWriteInFileInZip(out.get(), part.constData(), unsigned(part.size())) != ZIP_OK
            || zipCloseFileInZip(out.get()) != ZIP_OK)
            throw FileSystemError(QStringLiteral("a part of the workbook cannot be written"));
    }
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("the workbook cannot be read back: %1").arg(file.errorString()));
    return file.readAll();
}

} // namespace

// Writes the workbook, patches it into a second file and reads that one back. The folder and
// everything in it go when `scratch` is destroyed, on an exception too, which is why the result is
// bytes and not a path.
QByteArray WorkbookWriter::build(const ExcelSheet &sheet, const QString &sheetName)
{
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        throw FileSystemError(QStringLiteral("no room for the workbook's parts: %1").arg(scratch.errorString()));
    const QString written = scratch.filePath(QStringLiteral("book.xlsx"));
    // A second file, because the first is still being read while this one is written.
    const QString patched = scratch.filePath(QStringLiteral("patched.xlsx"));
    // The scratch folder also serves the writer for its own temporary files, so they are removed
    // along with it.
    writeWorkbook(sheet, sheetName, written, scratch.path());
    withTextAlpha(written, patched);
    return readAll(patched);
}
