/*
 * Checks the file selector through real QFileDialog windows that a timer answers from within the
 * event loop. Each test first arms whenTheDialogShows and then awaits the selector, because the
 * wait does not end until the dialog is closed. One test accepts a file and compares title,
 * filters and path; the other rejects an open and a save dialog and expects empty results.
 */
#include "app/platform/qt_file_selector.h"
#include "support/await_task.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers the dialog the selector opens, from inside its own loop, once it is shown.
void whenTheDialogShows(std::function<void(QFileDialog &)> answer)
{
    // The function holds a shared pointer to itself so that the timer can call it again after 10
    // ms; clearing it once the dialog is answered breaks that cycle.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, answer] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            answer(*dialog);
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, qApp, [poll] {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(0, qApp, *poll);
}

const FileSelector::Request kPictures{QStringLiteral("Picture"),
                                      {{QStringLiteral("Pictures"), {QStringLiteral("*.png"), QStringLiteral("*.jpg")}},
                                       {QStringLiteral("All files"), {QStringLiteral("*")}}}};

} // namespace

TEST(QtFileSelector, OpenOffersTheKindsAndGivesTheChosenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shirt.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QStringList offered;
    QString title;
    whenTheDialogShows([&](QFileDialog &dialog) {
        offered = dialog.nameFilters();
        title = dialog.windowTitle();
        dialog.selectFile(path);
        // QFileDialog keeps accept() protected, so the call goes through QDialog, where it is
        // public and still virtual.
        static_cast<QDialog &>(dialog).accept();  // as the Open button does
    });
    QtFileSelector selector;
    const std::optional<QString> chosen = TestSupport::await(selector.openFile(kPictures));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QDir::cleanPath(*chosen), QDir::cleanPath(path));
    EXPECT_EQ(title, "Picture");
    EXPECT_EQ(offered, (QStringList{"Pictures (*.png *.jpg)", "All files (*)"}));
}

TEST(QtFileSelector, ACancelledDialogGivesNothing)
{
    QtFileSelector selector;
    whenTheDialogShows([](QFileDialog &dialog) { dialog.reject(); });
    EXPECT_FALSE(TestSupport::await(selector.openFile(kPictures)).has_value());
    // One call answers one dialog and then stops, so the save dialog needs its own.
    whenTheDialogShows([](QFileDialog &dialog) { dialog.reject(); });
    FileSelector::Request save = kPictures;
    save.suggestedName = QStringLiteral("products.xlsx");
    EXPECT_FALSE(TestSupport::await(selector.saveFile(save)).has_value());
}
