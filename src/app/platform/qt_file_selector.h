#pragma once

#include "core/platform/file_selector.h"

// The file-selector plug-in over Qt's file dialogs (the native ones where the system has
// them), shown over the window in front.
class QtFileSelector final : public FileSelector
{
public:
    QCoro::Task<std::optional<QString>> openFile(Request request) override;
    QCoro::Task<std::optional<QString>> saveFile(Request request) override;
};
