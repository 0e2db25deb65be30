#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file the user chose: the old content stays until the new one is complete
// on disk. Throws FileSystemError (FileAccessDeniedError when the folder refuses it).
void writeWholeFile(const QString &path, const QByteArray &bytes);
