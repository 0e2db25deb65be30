/*
 * Each function here hands the PDF bytes to an outside command-line reader and turns its printed
 * output into Qt values. The bytes go into a `Scratch` folder, `run` starts the tool on that file
 * and returns what it printed, and the caller picks the answer out with a regular expression or an
 * XML reader. No state is kept between calls, so asking two things of one PDF writes the file and
 * runs a tool twice. A tool that fails to run adds a test failure and gives empty output, which
 * the parsers turn into their empty results.
 */
#include "support/pdf_tools.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace PdfTools {

namespace {

// A PDF written to a scratch folder for the tools to read.
class Scratch
{
public:
    // The `Scratch` must stay alive until the tool has finished and its output files are read,
    // because the folder goes with it.
    explicit Scratch(const QByteArray &pdf)
    {
        QFile file(path());
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("document.pdf")); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// A reader that is missing fails the test by name: a check that quietly passes without its
// reader would prove nothing.
QByteArray run(const QString &tool, const QStringList &arguments, bool withErrors = false)
{
    // `findExecutable` looks along PATH, so the tool that runs is the one a shell would find.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is not installed (scripts/setup installs zbar-tools and poppler-utils)";
        return {};
    }
    QProcess process;
    if (withErrors)
        process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Only a crash, a failed start or 60 seconds without an end counts as a failure here. The exit
    // code is left alone on purpose of the callers: `pageCount` reads the message of a pdfinfo
    // that refused the file, and `zbar` may find nothing.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << tool.toStdString() << " did not finish";
        return {};
    }
    return process.readAllStandardOutput();
}

// pdfinfo describes only the pages asked for; `last` past the end stops at the last page.
QString info(const QByteArray &pdf, int first, int last)
{
    Scratch scratch(pdf);
    return QString::fromUtf8(run(QStringLiteral("pdfinfo"),
                                 {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"), QString::number(last), scratch.path()},
                                 true));
}

QString info(const QByteArray &pdf, int page)
{
    return info(pdf, page, page);
}

} // namespace

QString normalised(const QString &text)
{
    // The marks are removed by code point: the two direction marks, then the ranges of embeddings,
    // overrides and isolates.
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    // NFKC replaces a presentation form by its plain letters: the lam-alef ligature U+FEFB becomes
    // U+0644 U+0627.
    QString clean = text.normalized(QString::NormalizationForm_KC);
    clean.remove(marks);
    return clean;
}

// Returns -1 when the output holds neither a page count nor the message about zero pages, as when
// the tool is missing or the file is no PDF.
int pageCount(const QByteArray &pdf)
{
    const QString said = info(pdf, 1);
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(said);
    if (match.hasMatch())
        return match.captured(1).toInt();
    // Poppler reads a document without pages but refuses to describe it.
    return said.contains(QLatin1String("Invalid page count 0")) ? 0 : -1;
}

QString title(const QByteArray &pdf)
{
    // Title is one line among many, so `^` and `$` have to match at line ends, which needs the
    // multiline option.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption).match(info(pdf, 1));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QSizeF pageSize(const QByteArray &pdf, int page)
{
    // Asked for a page range, pdfinfo numbers its size lines: "Page    1 size: 595.28 x 841.89
    // pts" gives 595.28 by 841.89. Without a match the result is the invalid `QSizeF()`, which is
    // -1 by -1 and not zero.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+([0-9.]+) x ([0-9.]+) pts").arg(page)).match(info(pdf, page));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

QList<QSizeF> pageSizes(const QByteArray &pdf)
{
    static const QRegularExpression line(QStringLiteral(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"),
                                         QRegularExpression::MultilineOption);
    QList<QSizeF> sizes;
    // The iterator keeps its own copy of the text, so the temporary returned by `info` may go.
    for (auto it = line.globalMatch(info(pdf, 1, 999999)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

QString text(const QByteArray &pdf, int page)
{
    Scratch scratch(pdf);
    QStringList arguments;
    // With page 0 the range options are left out, and pdftotext then covers the whole document.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The "-" in place of an output file sends the text to standard output, where `run` collects
    // it.
    arguments << scratch.path() << QStringLiteral("-");
    return normalised(QString::fromUtf8(run(QStringLiteral("pdftotext"), arguments)));
}

QString rawText(const QByteArray &pdf)
{
    Scratch scratch(pdf);
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {scratch.path(), QStringLiteral("-")}));
}

bool hasMupdf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty();
}

QString mupdfText(const QByteArray &pdf)
{
    // Asked first because `run` would fail the test over a missing mutool, while this reader is
    // optional.
    if (!hasMupdf())
        return {};
    Scratch scratch(pdf);
    return QString::fromUtf8(run(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                                                            QStringLiteral("txt"), QStringLiteral("-o"), QStringLiteral("-"),
                                                            scratch.path()}));
}

QList<Word> words(const QByteArray &pdf)
{
    Scratch scratch(pdf);
    const QByteArray html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), scratch.path(), QStringLiteral("-")});
    QList<Word> found;
    QXmlStreamReader xml(html);
    // The output does not number its pages, so they are counted as their elements open; the first
    // one is page 1.
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            // The box is read before the text: `readElementText` moves the reader on to the
            // closing tag, which has no attributes.
            const auto attributes = xml.attributes();
            const double xMin = attributes.value(QLatin1String("xMin")).toDouble();
            const double yMin = attributes.value(QLatin1String("yMin")).toDouble();
            const double xMax = attributes.value(QLatin1String("xMax")).toDouble();
            const double yMax = attributes.value(QLatin1String("yMax")).toDouble();
            found.append({normalised(xml.readElementText()), QRectF(QPointF(xMin, yMin), QPointF(xMax, yMax)), page});
        }
    }
    return found;
}

QList<Line> lines(const QByteArray &pdf)
{
    Scratch scratch(pdf);
    // This layout output nests words inside lines; the flow and block elements around them are
    // passed over.
    const QByteArray html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), scratch.path(), QStringLiteral("-")});
    QList<Line> found;
    QXmlStreamReader xml(html);
    int page = 0;
    const auto boxOf = [](const QXmlStreamAttributes &a) {
        return QRectF(QPointF(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble()),
                      QPointF(a.value(QLatin1String("xMax")).toDouble(), a.value(QLatin1String("yMax")).toDouble()));
    };
    // The loop also ends at an XML error, and what was found up to there is returned.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Elements arrive in document order, so a word belongs to the line opened last. A word
        // before the first line is dropped, since `last()` needs a list that is not empty.
        if (xml.name() == QLatin1String("page"))
            ++page;
        else if (xml.name() == QLatin1String("line"))
            found.append({{}, boxOf(xml.attributes()), page});
        else if (xml.name() == QLatin1String("word") && !found.isEmpty())
            found.last().words.append(normalised(xml.readElementText()));
    }
    return found;
}

QList<Font> fonts(const QByteArray &pdf)
{
    Scratch scratch(pdf);
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("pdffonts"), {scratch.path()})).split(QLatin1Char('\n'));
    QList<Font> found;
    // name, type words, encoding, then "emb sub uni object ID".
    static const QRegularExpression row(QStringLiteral("^(\\S+)\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
    // The first two lines are the column titles and the dashes below them. The type may hold
    // spaces ("CID TrueType"), so the row is matched from its end: "yes yes no 5 0" means
    // embedded, subset, and no Unicode map. The empty string after the last newline matches
    // nothing.
    for (const QString &line : lines.mid(2)) {
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch())
            found.append({match.captured(1), match.captured(2) == QLatin1String("yes"), match.captured(3) == QLatin1String("yes"),
                          match.captured(4) == QLatin1String("yes")});
    }
    return found;
}

QImage render(const QByteArray &pdf, double dpi, int page, bool antialias)
{
    Scratch scratch(pdf);
    // With `-singlefile` pdftoppm adds no page number to the name it is given, so the picture is
    // `page.png` whichever page was asked for. At 144 dpi a page 595 points wide comes out about
    // 1190 pixels wide.
    QStringList arguments{QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi, 'f', 4), QStringLiteral("-f"),
                          QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile")};
    if (!antialias)
        arguments << QStringLiteral("-aa") << QStringLiteral("no") << QStringLiteral("-aaVector") << QStringLiteral("no");
    arguments << scratch.path() << scratch.file(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), arguments);
    // A picture that was not written loads as a null image and stays null through the conversion.
    return QImage(scratch.file(QStringLiteral("page.png"))).convertToFormat(QImage::Format_RGB32);
}

QStringList zbar(const QImage &image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.png"));
    image.save(path);
    const QString out = QString::fromUtf8(run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), path}));
    // One line becomes one entry, so a code whose data holds a newline comes back as several.
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace PdfTools
