// The Linux program run for real, with a stand-in engine library in its data folder: what it
// hands the engine, in which order, and its exit code. The program is copied into a fresh
// folder of its own and started from another one.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Outcome
{
    // Stays -1 when the fork fails or a signal ends the program, so neither can pass for a real
    // exit code.
    int exitCode = -1;
    QStringList log;
};

// Each case gets its own temporary folder, with the program in program/, the engine library in
// program/data/ and the log at the top. The program starts in elsewhere/, so a path taken from the
// working folder instead of the program's own would show in the log.
class Launcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("program/data")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("elsewhere")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVLINO_BINARY_DIR "/tavlino"), program()));
        QFile::setPermissions(program(), QFile::permissions(program()) | QFileDevice::ExeOwner);
    }

    QString program() const { return root.filePath(QStringLiteral("program/tavlino")); }
    QString code() const { return root.filePath(QStringLiteral("program/data/app.so")); }
    QString logPath() const { return root.filePath(QStringLiteral("engine.log")); }

    // QFile::copy does not overwrite, so a case that installs a second library must remove code()
    // first.
    void installEngine(const char *library) { ASSERT_TRUE(QFile::copy(QString::fromUtf8(library), code())); }

    // Runs the program from the folder "elsewhere" with `arguments` as raw bytes.
    Outcome run(const std::vector<std::string> &arguments, const char *fail = nullptr)
    {
        // These strings are kept in locals until the exec because the argument list holds bare
        // pointers into them.
        const std::string path = program().toStdString();
        const std::string cwd = root.filePath(QStringLiteral("elsewhere")).toStdString();
        const std::string log = logPath().toStdString();
        std::vector<char *> argv{const_cast<char *>(path.c_str())};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        const pid_t child = fork();
        // The folder and environment changes happen in the child and leave the test process as it
        // was. Its failures leave by _exit, which skips the exit handlers and buffered output
        // inherited from the test; 126 means the folder change failed and 127 that the program
        // could not be started.
        if (child == 0) {
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            setenv("TAVLINO_STANDIN_LOG", log.c_str(), 1);
            // Cleared when no failure is asked for, so that a value in the test's own environment
            // cannot reach the program.
            if (fail)
                setenv("TAVLINO_STANDIN_FAIL", fail, 1);
            else
                unsetenv("TAVLINO_STANDIN_FAIL");
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        Outcome result;
        int status = 0;
        // The check for a positive pid comes first because fork answers -1 on failure, and
        // waitpid(-1) would wait for any child.
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        // Read only after the program has ended, so the log is complete. A missing file leaves the
        // list empty. The final line break would add an empty entry, which SkipEmptyParts drops;
        // "argument 1: " still counts as a line.
        QFile file(logPath());
        if (file.open(QIODevice::ReadOnly))
            result.log = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return result;
    }

    QString data(const char *name) const { return root.filePath(QStringLiteral("program/data/")) + QLatin1String(name); }

    QTemporaryDir root;
};

TEST_F(Launcher, FromAnotherFolderTheEngineGetsTheDataBesideTheProgramAndRunsToTheEnd)
{
    installEngine(TAVLINO_STANDIN_ENGINE);
    const Outcome result = run({});
    EXPECT_EQ(result.exitCode, 0);
    // Compared as a whole, so a missing, extra or reordered call fails. show_view stands between
    // frame and view_closed because it is called from the next-frame callback, which the loop runs
    // after writing "frame". "(none)" says the argument pointer was null.
    const QStringList expected{
        QStringLiteral("create_engine assets=%1 icu=%2 code=%3 entry= arguments=0 (none)")
            .arg(data("assets"), data("icudtl.dat"), code()),
        QStringLiteral("create_view_controller 1024x768"),
        QStringLiteral("set_next_frame_callback"),
        QStringLiteral("force_redraw"),
        QStringLiteral("run_loop"),
        QStringLiteral("frame"),
        QStringLiteral("show_view"),
        QStringLiteral("view_closed"),
        QStringLiteral("destroy_view_controller"),
    };
    EXPECT_EQ(result.log, expected);
}

TEST_F(Launcher, ArgumentsReachTheEngineAsUtf8InOrder)
{
    installEngine(TAVLINO_STANDIN_ENGINE);
    struct Case
    {
        const char *name;
        std::vector<std::string> arguments;
        QStringList logged;
    };
    // The bytes ff and fe never occur in UTF-8, and ed a0 80 would encode a surrogate, which UTF-8
    // forbids. Both arguments arrive empty but are not dropped, so "ok" is still argument 3.
    const std::vector<Case> cases{
        {"a blank inside one argument", {"--flag", "two words"},
         {QStringLiteral("argument 1: --flag"), QStringLiteral("argument 2: two words")}},
        {"Arabic letters", {"متجر"}, {QStringLiteral("argument 1: متجر")}},
        {"an empty argument keeps its place", {"", "x"}, {QStringLiteral("argument 1: "), QStringLiteral("argument 2: x")}},
        {"bytes that are not UTF-8 become empty", {"\xff\xfe", "\xed\xa0\x80", "ok"},
         {QStringLiteral("argument 1: "), QStringLiteral("argument 2: "), QStringLiteral("argument 3: ok")}},
    };
    for (const Case &c : cases) {
        // The engine appends to its log, so lines of the previous case would otherwise be counted
        // again.
        QFile::remove(logPath());
        const Outcome result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << c.name;
        QStringList logged;
        for (const QString &line : result.log)
            if (line.startsWith(QLatin1String("argument ")))
                logged << line;
        EXPECT_EQ(logged, c.logged) << c.name;
        ASSERT_FALSE(result.log.isEmpty());
        EXPECT_TRUE(result.log.first().endsWith(QStringLiteral("arguments=%1").arg(c.arguments.size())))
            << c.name << ": " << result.log.first().toStdString();
    }
}

TEST_F(Launcher, WithoutAnEngineOrItsViewItEndsWithOneAndShowsNothing)
{
    struct Case
    {
        const char *name;
        const char *library; // null: no library in the data folder
        const char *fail;
    };
    const std::vector<Case> cases{
        {"no library", nullptr, nullptr},
        {"an entry point missing", TAVLINO_STANDIN_ENGINE_WITHOUT_LOOP, nullptr},
        {"no engine", TAVLINO_STANDIN_ENGINE, "engine"},
        {"no view", TAVLINO_STANDIN_ENGINE, "view"},
    };
    for (const Case &c : cases) {
        QFile::remove(code());
        // With no library nothing writes a log, and run() would read the one the previous case
        // left.
        QFile::remove(logPath());
        if (c.library)
            installEngine(c.library);
        const Outcome result = run({"x"}, c.fail);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_FALSE(result.log.contains(QStringLiteral("show_view"))) << c.name;
        EXPECT_FALSE(result.log.contains(QStringLiteral("run_loop"))) << c.name;
        // Only these two cases get as far as creating the engine. Even when that gives null, a
        // view controller is made and has to be destroyed as the last call.
        if (c.fail) { // what was made is released
            EXPECT_EQ(result.log.last(), QStringLiteral("destroy_view_controller")) << c.name;
        }
    }
}

} // namespace
