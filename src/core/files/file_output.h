#pragma once

#include "core/platform/still_wanted.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

class FileSelector;
struct FileKind;

// Writes a whole file the user chose: the old content stays until the new one is complete
// on disk. Throws FileSystemError (FileAccessDeniedError when the folder refuses it).
void writeWholeFile(const QString &path, const QByteArray &bytes);

// The whole content of a file the user chose or dropped. Throws FileSystemError
// (FileNotFoundError when it is gone) when it cannot be read or holds more than `maxBytes`.
QByteArray readWholeFile(const QString &path, qint64 maxBytes);

// Asks where to save `bytes`, offering `fileName` as the kind of file given, and writes them
// there. Completes with the path written, none when the user cancelled (nothing is written).
// The dialog stands in a loop of its own: when `stillWanted` says no once it is answered (the
// session that asked ended meanwhile), nothing is written either.
QCoro::Task<std::optional<QString>> saveThroughDialog(FileSelector &files, QString fileName, FileKind kind,
                                                      QByteArray bytes, StillWanted stillWanted = {});
