/*
 * Exercises the naming and saving of an exported sheet. The names test calls the helpers directly
 * with a fixed time. The fixture signs in and puts a scope with its services on a window, so that
 * saveSheet can reach the fake clock and the fake file dialog through the widget it is given. The
 * saved workbook is then read back from disk and a few of its cells are checked.
 */
#include "core/auth/session.h"
#include "core/l10n/locale_cubit.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/excel_export.h"
#include "support/fake_clock.h"
#include "support/fake_file_selector.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"
#include "support/xlsx_tools.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using TestSupport::await;

const QDateTime kMayDay(QDate(2025, 5, 1), QTime(9, 30));

TEST(ExcelExportNames, FileNameAndSubtitle)
{
    // The base name still holds the slash of the title; it is replaced only in the name suggested
    // to the save dialog, as the save test shows.
    EXPECT_EQ(ExcelExport::fileBaseName(QStringLiteral("Sales [May]/2025"), kMayDay),
              QStringLiteral("Sales [May]/2025 - 2025-05-01"));
    const Session withBranch(json::object{{"branches", json::array{json::object{{"id", 1}, {"name", "Downtown"}}}},
                                          {"current_branch_id", 1}});
    const Session unnamedBranch(json::object{{"branches", json::array{json::object{{"id", 1}}}}});
    EXPECT_EQ(ExcelExport::defaultSubtitle(withBranch, kMayDay), QStringLiteral("Downtown  •  2025-05-01 09:30"));
    // With no branch name to show, the time stands alone, without the dot that would separate the
    // two.
    EXPECT_EQ(ExcelExport::defaultSubtitle(unnamedBranch, kMayDay), QStringLiteral("2025-05-01 09:30"));
    EXPECT_EQ(ExcelExport::defaultSubtitle(Session(json::object{}), kMayDay), QStringLiteral("2025-05-01 09:30"));
}

// A signed-in screen whose save dialog is the test's.
class ExcelExportTest : public SessionTest
{
protected:
    void SetUp() override
    {
        // The base fixture provides the cubit, db and client used below, so it has to be set up
        // first.
        SessionTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        locale = std::make_unique<LocaleCubit>(*db, *client);
        clock->setNow(kMayDay);
        services.clock = clock;
        services.files = files;
        window = TestUi::window();
        new AppScope(window.get(), &services, cubit.get(), nullptr, locale.get());
    }
    void TearDown() override
    {
        // The scope on the window was given pointers to the session's objects, so the window goes
        // before the base fixture takes them down.
        window.reset();
        SessionTest::TearDown();
    }

    QTemporaryDir folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeFileSelector> files = std::make_shared<FakeFileSelector>();
    AppServices services;
    std::unique_ptr<LocaleCubit> locale;
    std::unique_ptr<QWidget> window;
};

TEST_F(ExcelExportTest, SavesWhereTheUserChoseAndNothingOnCancel)
{
    const QString chosen = folder.filePath(QStringLiteral("may.xlsx"));
    // The answers are used in order: the first save gets a path, the second gets nullopt, which
    // stands for a cancelled dialog.
    files->answers = {chosen, std::nullopt};
    const std::vector<ExcelRow> rows{{QStringLiteral("Denim shirt"), qint64(2)}};
    const QStringList headers{QStringLiteral("Item"), QStringLiteral("Qty")};
    EXPECT_EQ(await(ExcelExport::saveSheet(window.get(), headers, rows, QStringLiteral("Sales [May]/2025"))), chosen);
    ASSERT_EQ(files->asked.size(), 1);
    EXPECT_EQ(files->asked.first().request.suggestedName, QStringLiteral("Sales [May] 2025 - 2025-05-01.xlsx"));
    // value(0) yields an empty entry when no kind was passed, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(files->asked.first().request.kinds.value(0).patterns, QStringList{QStringLiteral("*.xlsx")});
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject book = XlsxTools::read(file.readAll());
    const QJsonObject cells = book[QStringLiteral("cells")].toObject();
    EXPECT_EQ(cells[QStringLiteral("A1")].toObject()[QStringLiteral("value")].toString(), sessionOf(window.get()).storeName());
    // Only the end is compared, because a branch name may stand before the time.
    EXPECT_TRUE(cells[QStringLiteral("A3")].toObject()[QStringLiteral("value")].toString().endsWith(
        QStringLiteral("2025-05-01 09:30")));
    EXPECT_EQ(cells[QStringLiteral("A6")].toObject()[QStringLiteral("value")].toString(), QStringLiteral("Denim shirt"));

    // Cancelled: nothing is written anywhere.
    EXPECT_EQ(await(ExcelExport::saveSheet(window.get(), headers, rows, QStringLiteral("Other"), QStringLiteral("Mine"))),
              std::nullopt);
    // The dialog did open a second time, so the empty result comes from the cancel and not from an
    // earlier exit.
    EXPECT_EQ(files->asked.size(), 2);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("may.xlsx")});
}

} // namespace
