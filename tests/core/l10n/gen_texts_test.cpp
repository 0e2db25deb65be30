#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the catalogue generator over one table placed in `folder` of a source tree in `dir`;
// returns its exit code and error text. The generated files go to dir/out.
std::pair<int, QString> generate(const QByteArray &table, const QTemporaryDir &dir = QTemporaryDir(),
                                 const QString &folder = QStringLiteral("core/greetings"))
{
    const QString src = dir.filePath(QStringLiteral("src"));
    EXPECT_TRUE(QDir().mkpath(src + u'/' + folder));
    QFile file(src + u'/' + folder + QStringLiteral("/texts.tsv"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(table);
    file.close();
    QProcess p;
    p.start(QStringLiteral(TAVLINO_PYTHON), {QStringLiteral(TAVLINO_SOURCE_DIR "/scripts/gen_texts.py"), QStringLiteral("--root"),
                                        src, QStringLiteral("--out"), dir.filePath(QStringLiteral("out")), file.fileName()});
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(TextCatalogueGenerator, FaultyTablesFailTheBuild)
{
    struct Case { const char *table; const char *why; };
    const Case cases[] = {
        {"greeting\tHello\t\n", "no Egyptian Arabic"},
        {"greeting\t\tأهلا\n", "no English"},
        {"greeting\tHello\tأهلا\ngreeting\tHi\tأهلا\n", "already defined"},
        {"greeting\tHello {name}\tأهلا\n", "placeholders differ"},
        {"Greeting\tHello\tأهلا\n", "not a usable member name"},
        {"greeting\tHello\n", "expected 3 or 4"},
    };
    for (const Case &c : cases) {
        const auto [code, err] = generate(QByteArray(c.table));
        EXPECT_NE(code, 0) << c.why;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.why))) << err.toStdString();
    }
    EXPECT_EQ(generate("greeting\tHello {name}, {n:int} items\tأهلا {name} {n:int}\tمرحباً {name} {n:int}\n").first, 0);
}

// Each table is a class of its own beside its folder, so a screen includes only its feature's
// texts and a new text elsewhere does not rebuild it.
TEST(TextCatalogueGenerator, EachTableIsAClassNamedAfterItsFolder)
{
    struct Case { const char *folder; const char *className; };
    const Case cases[] = {
        {"features/sales/ui", "SalesTexts"},
        {"features/pos", "PosTexts"},
        {"core/widgets/lists", "WidgetsListsTexts"},
        {"app/shell", "ShellTexts"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString folder = QString::fromUtf8(c.folder);
        ASSERT_EQ(generate("greeting\tHello\tأهلا\n", dir, folder).first, 0) << c.folder;
        const QString header = readAll(dir.filePath(QStringLiteral("out/") + folder + QStringLiteral("/texts.h")));
        EXPECT_TRUE(header.contains(QStringLiteral("class ") + QString::fromUtf8(c.className) + u'\n')) << c.folder;
        EXPECT_TRUE(header.contains(QStringLiteral("QString greeting() const;"))) << c.folder;
        const QString source = readAll(dir.filePath(QStringLiteral("out/") + folder + QStringLiteral("/texts.cpp")));
        EXPECT_TRUE(source.contains(QStringLiteral("#include \"") + folder + QStringLiteral("/texts.h\""))) << c.folder;
    }
}

TEST(TextCatalogueGenerator, TwoTablesOfOneClassNameFailTheBuild)
{
    QTemporaryDir dir;
    ASSERT_EQ(generate("greeting\tHello\tأهلا\n", dir, QStringLiteral("features/sales/data")).first, 0);
    const auto [code, err] = generate("farewell\tBye\tسلام\n", dir, QStringLiteral("features/sales/ui"));
    EXPECT_NE(code, 0);
    EXPECT_TRUE(err.contains(QStringLiteral("would both become SalesTexts"))) << err.toStdString();
}
