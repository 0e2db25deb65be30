#pragma once

#include "core/platform/url_launcher.h"

#include <QStringList>

// Remembers what it was asked to open; opens nothing.
class FakeUrlLauncher final : public UrlLauncher
{
public:
    bool openFile(const QString &path) override
    {
        opened << path;
        return answer;
    }

    QStringList opened;
    bool answer = true;
};
