#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// The command-line readers that check our output independently (zbar-tools, poppler-utils).
// None when the tool is not installed, so a test can skip saying which tool is missing.
namespace ExternalReaders {

// Every code zbarimg finds in the picture, one per entry; empty when it finds none.
std::optional<QStringList> zbarCodes(const QImage &image);
// pdfinfo's report of a PDF file (with -f 1 -l <last page>, so every page's size is listed).
std::optional<QString> pdfInfo(const QString &path);
// The width and height of each page in points, as pdfinfo reports them.
QList<QSizeF> pageSizes(const QString &pdfInfoReport);

} // namespace ExternalReaders
