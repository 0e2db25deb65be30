#pragma once

#include "core/platform/file_selector.h"

#include <QList>

// Stands in for the system's file dialogs: answers each dialog with the next answer the test
// queued (cancelled when none is left) and records every request.
class FakeFileSelector final : public FileSelector
{
public:
    enum class Kind { open, save };
    struct Asked
    {
        Kind kind;
        Request request;
    };

    QList<std::optional<QString>> answers;
    QList<Asked> asked;

    QCoro::Task<std::optional<QString>> openFile(Request request) override
    {
        co_return next(Kind::open, std::move(request));
    }
    QCoro::Task<std::optional<QString>> saveFile(Request request) override
    {
        co_return next(Kind::save, std::move(request));
    }

private:
    std::optional<QString> next(Kind kind, Request request)
    {
        asked.append({kind, std::move(request)});
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};
