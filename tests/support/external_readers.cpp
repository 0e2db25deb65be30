/*
 * Hands our output to command-line tools and turns what they print into values a test can compare.
 * The two tool readers share one helper that finds the program, runs it and returns its standard
 * output; page sizes are then parsed from the report text alone, without running anything.
 */
#include "support/external_readers.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace ExternalReaders {

namespace {

std::optional<QByteArray> run(const QString &tool, const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    // The exit code is not consulted: zbarimg exits non-zero when it finds no code, which here is
    // simply empty output.
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

} // namespace

std::optional<QStringList> zbarCodes(const QImage &image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("codes.png"));
    // None is kept for a missing tool, so a picture that cannot be saved gives an empty list.
    if (!image.save(path))
        return QStringList();
    const std::optional<QByteArray> out = run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!out)
        return std::nullopt;
    return QString::fromUtf8(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<QString> pdfInfo(const QString &path)
{
    const std::optional<QByteArray> out = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                          QStringLiteral("-l"), QStringLiteral("9999"), path});
    if (!out)
        return std::nullopt;
    return QString::fromUtf8(*out);
}

QList<QSizeF> pageSizes(const QString &pdfInfoReport)
{
    // Multiline lets ^ match at each line: "Page 1 size: 200 x 400 pts" gives 200 by 400.
    static const QRegularExpression line(QStringLiteral(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"),
                                         QRegularExpression::MultilineOption);
    QList<QSizeF> sizes;
    for (auto it = line.globalMatch(pdfInfoReport); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

} // namespace ExternalReaders
