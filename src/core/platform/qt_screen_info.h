#pragma once

#include "core/platform/screen_info.h"

// The primary display from Qt's screen list.
class QtScreenInfo final : public ScreenInfo
{
public:
    DisplayInfo primaryDisplay() override;
};
