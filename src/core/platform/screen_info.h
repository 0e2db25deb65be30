#pragma once

#include <QSize>

#include <optional>

// A display as the platform describes it, in logical pixels.
struct DisplayInfo
{
    QSize size;
    // The area left for windows (without the task bar); none when the platform cannot tell.
    std::optional<QSize> visibleSize;
};

// The screen-information plug-in. A query the platform cannot answer throws
// PlatformChannelError.
class ScreenInfo
{
public:
    virtual ~ScreenInfo() = default;

    virtual DisplayInfo primaryDisplay() = 0;
};
