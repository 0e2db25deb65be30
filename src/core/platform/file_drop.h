#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

class QMimeData;

// One file a drag carries: the name the user sees and where it is read from.
struct DroppedFile
{
    QString name;
    QString location;

    bool operator==(const DroppedFile &) const = default;
};

// The file drag-and-drop plug-in: what files a drag over the window carries and their
// content. The drop target itself is the screen's widget; this says only what was dropped.
class FileDrop
{
public:
    // A dropped file larger than this is not read: no workbook or picture a shop drops is.
    static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;

    virtual ~FileDrop() = default;

    // The files a drag carries, in the order given; empty when it carries none.
    virtual QList<DroppedFile> files(const QMimeData &data) const = 0;
    // The whole content of a dropped file. Throws FileSystemError when it cannot be read or
    // is larger than kMaxBytes.
    virtual QCoro::Task<QByteArray> read(DroppedFile file) = 0;
};
