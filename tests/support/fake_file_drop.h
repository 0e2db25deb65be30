#pragma once

#include "core/errors/platform_errors.h"
#include "core/platform/file_drop.h"

#include <QHash>
#include <QMimeData>
#include <QUrl>

// Stands in for the desktop's drag and drop: a drag's files are its file addresses, and their
// contents are what the test put under those paths (a path not given fails to read).
class FakeFileDrop final : public FileDrop
{
public:
    QHash<QString, QByteArray> contents;
    QList<QString> read_;

    // A drag carrying files at these paths, for a drop event.
    static std::unique_ptr<QMimeData> drag(const QStringList &paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }

    QList<DroppedFile> files(const QMimeData &data) const override
    {
        QList<DroppedFile> out;
        for (const QUrl &url : data.urls())
            out.append({url.fileName(), url.toLocalFile()});
        return out;
    }

    QCoro::Task<QByteArray> read(DroppedFile file) override
    {
        read_.append(file.location);
        if (!contents.contains(file.location))
            throw FileNotFoundError(QStringLiteral("No file at ") + file.location);
        co_return contents.value(file.location);
    }
};
