/*
 * Asks the user for a file through Qt's blocking dialogs, so each coroutine reaches its answer
 * without suspending.
 */
#include "app/platform/qt_file_selector.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace {

// Joins the kinds in Qt's filter syntax: label "Images" with patterns *.png and *.jpg, then "PDF"
// with *.pdf, gives "Images (*.png *.jpg);;PDF (*.pdf)".
QString filterText(const QList<FileKind> &kinds)
{
    QStringList filters;
    for (const FileKind &kind : kinds)
        filters.append(QStringLiteral("%1 (%2)").arg(kind.label, kind.patterns.join(QLatin1Char(' '))));
    return filters.join(QStringLiteral(";;"));
}

std::optional<QString> answer(const QString &path)
{
    // Qt returns an empty path when the dialog is cancelled.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

QCoro::Task<std::optional<QString>> QtFileSelector::openFile(Request request)
{
    // The dialog runs its own loop until answered; the window it sits over may go meanwhile.
    QPointer<QWidget> parent = QApplication::activeWindow();
    co_return answer(QFileDialog::getOpenFileName(parent, request.title, QString(), filterText(request.kinds)));
}

QCoro::Task<std::optional<QString>> QtFileSelector::saveFile(Request request)
{
    QPointer<QWidget> parent = QApplication::activeWindow();
    // A bare file name in the directory argument preselects that name.
    co_return answer(QFileDialog::getSaveFileName(parent, request.title, request.suggestedName, filterText(request.kinds)));
}
