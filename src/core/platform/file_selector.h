#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

// One kind of file a dialog offers, as the user reads it: "Pictures" with "*.png", "*.jpg".
struct FileKind
{
    QString label;
    QStringList patterns;

    bool operator==(const FileKind &) const = default;
};

// The file-selector plug-in: the system's dialogs for choosing a file to open and a place to
// save one. It draws nothing here, so the services below the interface can hold it; the
// dialogs belong to the implementation. Both complete once the user has answered; none means
// the dialog was cancelled. The caller reads or writes the file itself.
class FileSelector
{
public:
    struct Request
    {
        QString title;
        QList<FileKind> kinds;
        // A save dialog's proposed file name (a folder may lead it); unused when opening.
        QString suggestedName = {};
    };

    virtual ~FileSelector() = default;

    // An existing file the user chose to read.
    virtual QCoro::Task<std::optional<QString>> openFile(Request request) = 0;
    // Where the user chose to write a new file; an existing one they agreed to replace.
    virtual QCoro::Task<std::optional<QString>> saveFile(Request request) = 0;
};
