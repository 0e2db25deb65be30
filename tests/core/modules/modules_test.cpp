// A module that cannot be loaded: every use of it fails with a ModuleMissingError that names it
// and reads as one clear sentence, nothing is done, and the next use tries again. The cases run
// in a child process whose modules folder is made for them: a process keeps what it loaded.
#include "app/platform/qt_printing.h"
#include "core/errors/friendly_error.h"
#include "core/files/excel_io.h"
#include "core/l10n/app_localizations.h"
#include "core/modules/modules.h"
#include "core/printing/barcodes.h"
#include "core/printing/pdf_raster.h"
#include "support/await_task.h"
#include "support/child_program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TestSupport::await;

constexpr const char *kFolderVariable = "TAVLINO_TEST_MODULES_FOLDER";

QString moduleFile(const char *name)
{
    return QStringLiteral("/%1.so").arg(QLatin1String(name));
}

// Runs `use` and gives what it threw.
std::exception_ptr failureOf(const std::function<void()> &use)
{
    try {
        use();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The child: its modules folder holds a damaged documents module and a printers module of
// another build, and no spreadsheets module.
TEST(ModulesMissingChild, EveryUseFailsClearlyAndTheNextTriesAgain)
{
    const QString folder = qEnvironmentVariable(kFolderVariable);
    ASSERT_FALSE(folder.isEmpty());
    Modules::setFolder(folder);

    struct Case
    {
        const char *name;
        const char *module;
        const char *reason;
        std::function<void()> use;
    };
    const Case cases[] = {
        {"a missing module", Modules::kSpreadsheets, "No such file", [] { ExcelIO::build(ExcelSheet{}); }},
        {"a damaged module", Modules::kDocuments, "tavlino_documents.so", [] { Barcodes::qr(QStringLiteral("1")); }},
        {"the same module again", Modules::kDocuments, "tavlino_documents.so", [] { PdfRaster raster("%PDF"); }},
        {"a module of another build", Modules::kPrinters, "another version", [] { await(QtPrinting().printers()); }},
    };
    const AppLocalizations &english = AppLocalizations::forLocale(QLocale(QLocale::English));
    for (const Case &c : cases) {
        const std::exception_ptr failure = failureOf(c.use);
        ASSERT_TRUE(failure) << c.name;
        try {
            std::rethrow_exception(failure);
        } catch (const ModuleMissingError &e) {
            EXPECT_EQ(e.module(), QLatin1String(c.module)) << c.name;
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.reason))) << c.name << ": " << e.what();
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
        EXPECT_EQ(friendlyError(english, failure),
                  QStringLiteral("Part of Tavlino is missing or damaged (%1). Reinstall the program, then try again.")
                      .arg(QLatin1String(c.module)))
            << c.name;
    }

    // Put in place, the module is loaded at the next use.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVLINO_BINARY_DIR "/data") + moduleFile(Modules::kSpreadsheets),
                            folder + moduleFile(Modules::kSpreadsheets)));
    ExcelSheet sheet;
    sheet.headers = {QStringLiteral("Name")};
    EXPECT_TRUE(ExcelIO::build(sheet).startsWith("PK"));
}

TEST(Modules, AModuleThatCannotBeLoadedFailsClearly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile damaged(folder.path() + moduleFile(Modules::kDocuments));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a library");
    damaged.close();
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVLINO_STANDIN_MODULE_OF_ANOTHER_VERSION),
                            folder.path() + moduleFile(Modules::kPrinters)));

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(ChildProgram::start(child, QStringLiteral("ModulesMissingChild.EveryUseFailsClearlyAndTheNextTriesAgain"),
                                    {{kFolderVariable, folder.path()}}));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
