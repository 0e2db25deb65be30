#include "core/platform/qt_url_launcher.h"

#include <QDesktopServices>
#include <QUrl>

bool QtUrlLauncher::openFile(const QString &path)
{
    // Only a local file: a path is never read as an address or a command.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
