/*
 * Reads and writes whole files and turns Qt's failures into the application's own exceptions.
 * Saving through the dialog waits for a path, asks whether the result is still wanted, then
 * writes. A failed write throws, so an empty result means cancelled or no longer wanted.
 */
#include "core/files/file_output.h"

#include "core/errors/platform_errors.h"
#include "core/platform/file_selector.h"

#include <QFile>
#include <QSaveFile>

QByteArray readWholeFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    // Tested before opening so that a missing file gets its own error type.
    if (!file.exists())
        throw FileNotFoundError(QStringLiteral("No file at ") + path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileAccessDeniedError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
    if (file.size() > maxBytes)
        throw FileSystemError(QStringLiteral("Too large to read: ") + path);
    // Read no further than the bound, whatever the size said (a pipe, a growing file).
    QByteArray bytes = file.read(maxBytes + 1);
    // The extra byte tells a full read from a cut one: with a bound of 10, 11 bytes mean too
    // large.
    if (bytes.size() > maxBytes)
        throw FileSystemError(QStringLiteral("Too large to read: ") + path);
    return bytes;
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString why = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        if (file.error() == QFileDevice::PermissionsError)
            throw FileAccessDeniedError(why);
        throw FileSystemError(why);
    }
    // The bytes go to a temporary file that replaces the target at commit; a short write skips the
    // commit, so the old file stays.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileSystemError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

QCoro::Task<std::optional<QString>> saveThroughDialog(FileSelector &files, QString fileName, FileKind kind,
                                                      QByteArray bytes, StillWanted stillWanted)
{
    FileSelector::Request request;
    request.title = fileName;
    request.kinds.append(std::move(kind));
    request.suggestedName = fileName;
    const std::optional<QString> path = co_await files.saveFile(std::move(request));
    // An empty `stillWanted` counts as yes; a cancelled dialog does not call it.
    if (!path || (stillWanted && !stillWanted()))
        co_return std::nullopt;
    writeWholeFile(*path, bytes);
    co_return path;
}
