#pragma once

#include <QString>

// The URL launching plug-in: hands a saved file to the application the system keeps for its
// kind (a PDF viewer, a spreadsheet program).
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    // False when the system has nothing that opens it.
    virtual bool openFile(const QString &path) = 0;
};
