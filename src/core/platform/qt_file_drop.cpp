/*
 * Lists a drag's local files by name and path, passing over other URLs, and reads one whole on
 * request, with kMaxBytes as limit.
 */
#include "core/platform/qt_file_drop.h"

#include "core/files/file_output.h"

#include <QMimeData>
#include <QUrl>

QList<DroppedFile> QtFileDrop::files(const QMimeData &data) const
{
    QList<DroppedFile> out;
    for (const QUrl &url : data.urls())
        if (url.isLocalFile())
            out.append({url.fileName(), url.toLocalFile()});
    return out;
}

QCoro::Task<QByteArray> QtFileDrop::read(DroppedFile file)
{
    co_return readWholeFile(file.location, kMaxBytes);
}
