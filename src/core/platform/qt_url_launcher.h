#pragma once

#include "core/platform/url_launcher.h"

// Opens files through the desktop's own associations.
class QtUrlLauncher final : public UrlLauncher
{
public:
    bool openFile(const QString &path) override;
};
