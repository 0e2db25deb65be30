#pragma once

#include "core/platform/file_drop.h"

// Files dropped from the desktop: local file addresses of the drag, read from the disk.
class QtFileDrop final : public FileDrop
{
public:
    QList<DroppedFile> files(const QMimeData &data) const override;
    QCoro::Task<QByteArray> read(DroppedFile file) override;
};
