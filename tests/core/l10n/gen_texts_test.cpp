#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the catalogue generator over one table; returns its exit code and error text.
std::pair<int, QString> generate(const QByteArray &table)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("texts.tsv")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(table);
    file.close();
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(TAVLINO_SOURCE_DIR "/scripts/gen_texts.py"), QStringLiteral("--out"),
                                        dir.filePath(QStringLiteral("out")), file.fileName()});
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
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
