#include "app/app_main.h"
#include "app/shell/texts.h"
#include "core/errors/api_exception.h"
#include "core/errors/texts.h"
#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include "core/l10n/bidi.h"
#include "core/storage/local_db.h"
#include "support/child_program.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class CatchEverything : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Uncaught::setHandler({});
        clock.advance(Toaster::longLifeMs * 2);
        TestUi::settle();
    }

    static QCoro::Task<> failsOffline()
    {
        throw ApiException(QStringLiteral("no connection"), 0);
        co_return;
    }

    MotionClock clock;
};

TEST_F(CatchEverything, AnUncaughtOfflineFailureShowsTheOfflineText)
{
    const std::unique_ptr<QWidget> window = TestUi::window(TestUi::english());
    AppMain::catchEverything([&window] { return window.get(); });

    testing::internal::CaptureStdout();
    Uncaught::detach(failsOffline());
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_NE(console.find("Uncaught: ApiException(0): no connection"), std::string::npos) << console;
    const QList<ToastCard *> toasts = Toaster::shown();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first()->message(), ErrorsTexts(AppLocalizations::forLocale(TestUi::english())).errorOffline());
    EXPECT_EQ(toasts.first()->kind(), ToastKind::error);
}

TEST_F(CatchEverything, BeforeThereIsAWindowOnlyTheConsoleLineRemains)
{
    AppMain::catchEverything([] { return nullptr; });
    testing::internal::CaptureStdout();
    Uncaught::detach(failsOffline());
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Uncaught: "), std::string::npos);
    EXPECT_TRUE(Toaster::shown().isEmpty());
}

constexpr const char *kReadOnlyBase = "TAVLINO_TEST_READ_ONLY_BASE";
// The user a child of root becomes, for whom another user's files are what they say they are.
constexpr uid_t kNobody = 65534;

// The start-up's notice, read and closed as a user would: its headline and its detail.
std::pair<QString, QString> startAndReadTheNotice(std::unique_ptr<AppMain::Instance> &instance)
{
    QString headline;
    QString detail;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                headline = box->text();
                detail = box->informativeText();
                answer.stop();
                box->done(QMessageBox::Close);
            }
    });
    answer.start(10);
    instance = AppMain::Instance::start(QSize(1024, 768));
    return {headline, detail};
}

// Everything in `folder`, and the folder itself, readable and no more (or writable again).
void setWritable(const QString &folder, bool writable)
{
    const QFileDevice::Permissions read = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions enter = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QFileDevice::Permissions own = writable ? QFileDevice::WriteOwner : QFileDevice::Permissions();
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::setPermissions(QDir(folder).filePath(name), read | own);
    QFile::setPermissions(folder, read | enter | own);
}

// Started from an icon, a refused server address must be seen: the program shows why in a
// window (and still writes the line) before it gives up.
TEST(StartUp, ARefusedServerAddressIsToldInAWindow)
{
    const QByteArray saved = qgetenv("TAVLINO_API_URL");
    const bool hadValue = qEnvironmentVariableIsSet("TAVLINO_API_URL");
    qputenv("TAVLINO_API_URL", "http://10.0.0.5");

    testing::internal::CaptureStdout();
    std::unique_ptr<AppMain::Instance> instance;
    const auto [headline, detail] = startAndReadTheNotice(instance);
    const std::string console = testing::internal::GetCapturedStdout();
    if (hadValue)
        qputenv("TAVLINO_API_URL", saved);
    else
        qunsetenv("TAVLINO_API_URL");

    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(headline, ShellTexts(AppLocalizations::forLocale(QLocale::system())).shellStartAddressRefused());
    EXPECT_TRUE(detail.contains(QStringLiteral("http://10.0.0.5"))) << detail.toStdString();
    EXPECT_NE(console.find("10.0.0.5"), std::string::npos) << console;
}

} // namespace

// The child half of the case below: the program started over a data folder it may not
// write. Skipped when run on its own.
TEST(ReadOnlyStartChild, StartsAndTellsWhy)
{
    const QString base = qEnvironmentVariable(kReadOnlyBase);
    if (base.isEmpty())
        GTEST_SKIP() << "runs only as the child of StartUp.ADataFolderThatCannotBeWrittenIsNamedAtStart";
    // Root writes any file whatever its mode: the child of root goes on as nobody.
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
        GTEST_SKIP() << "cannot leave root";
    std::unique_ptr<AppMain::Instance> instance;
    const auto [headline, detail] = startAndReadTheNotice(instance);
    EXPECT_EQ(instance, nullptr);
    const QString folder = QDir::toNativeSeparators(base + QStringLiteral("/Tavlino"));
    EXPECT_EQ(headline, ErrorsTexts(AppLocalizations::forLocale(QLocale::system())).errorDbReadOnly(Bidi::isolatedLtr(folder)))
        << "detail: " << detail.toStdString();
}

// A data folder made read-only after the program made its database: whether it closed its file
// cleanly before (no journal beside it: opening fails) or still holds it open (the journal is
// there: the file opens and reads, and only a write fails), the program says at start that it
// cannot save there, naming the folder, and the database keeps what it held.
TEST(StartUp, ADataFolderThatCannotBeWrittenIsNamedAtStart)
{
    for (const bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "journal beside the file" : "closed cleanly");
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        // The child may be another user: it must reach the folder, as a shop's user reaches theirs.
        QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                               | QFileDevice::ExeOther);
        const QString folder = base.path() + QStringLiteral("/Tavlino");
        std::unique_ptr<LocalDb> held = LocalDb::open(folder);
        held->put(LocalDb::outbox, QStringLiteral("sale-1"), json::object{{"entity", "invoice"}});
        if (!heldOpen)
            held.reset();
        setWritable(folder, false);

        QProcess child;
        ASSERT_TRUE(ChildProgram::start(child, QStringLiteral("ReadOnlyStartChild.StartsAndTellsWhy"),
                                        {{kReadOnlyBase, base.path()}, {"XDG_DATA_HOME", base.path()}}));
        const bool ended = child.waitForFinished(60000);
        const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
        setWritable(folder, true);
        ASSERT_TRUE(ended) << output.toStdString();
        if (output.contains("[  SKIPPED ]"))
            GTEST_SKIP() << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

        if (!held)
            held = LocalDb::open(folder);
        EXPECT_TRUE(held->get(LocalDb::outbox, QStringLiteral("sale-1")));
    }
}
