// A font installed while the program runs is found after the engine's font reload. The font
// folder is the test's own, added to the system's configuration; the font is a copy of a bundled
// one under a family name nothing else uses.
#include "engine/system_fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr const char *kFamily = "Tavlino Reload Probe";

// Puts back the system's configuration, and the fonts it gives, when the test ends.
class ScopedFontConfiguration
{
public:
    explicit ScopedFontConfiguration(const QString &file)
        : m_had(qEnvironmentVariableIsSet("FONTCONFIG_FILE")), m_previous(qgetenv("FONTCONFIG_FILE"))
    {
        qputenv("FONTCONFIG_FILE", QFile::encodeName(file));
    }
    ~ScopedFontConfiguration()
    {
        if (m_had)
            qputenv("FONTCONFIG_FILE", m_previous);
        else
            qunsetenv("FONTCONFIG_FILE");
        SystemFonts::reload();
    }

private:
    bool m_had;
    QByteArray m_previous;
};

TEST(SystemFonts, AFontInstalledWhileRunningIsFoundAfterTheReload)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fonts = dir.filePath(QStringLiteral("fonts"));
    const QString probe = dir.filePath(QStringLiteral("probe.ttf"));
    // The font file, renamed with the same reader the set-up uses for the bundled fonts.
    const int renamed = QProcess::execute(QStringLiteral("/usr/bin/python3"), {
        QStringLiteral("-c"),
        QStringLiteral("import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
                       "for r in f['name'].names:\n"
                       "    if r.nameID in (1, 4, 16): r.string = sys.argv[3]\n"
                       "    if r.nameID == 6: r.string = sys.argv[3].replace(' ', '')\n"
                       "f.save(sys.argv[2])\n"),
        QStringLiteral(TAVLINO_SOURCE_DIR "/assets/fonts/Tajawal_400Regular.ttf"), probe, QString::fromLatin1(kFamily)});
    if (renamed != 0)
        GTEST_SKIP() << "no fontTools to make the probe font";

    QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig><include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>"
                              "<dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                   .arg(fonts, dir.filePath(QStringLiteral("cache")))
                   .toUtf8());
    conf.close();
    ASSERT_TRUE(QDir().mkpath(fonts));

    ScopedFontConfiguration configuration(conf.fileName());
    SystemFonts::reload();
    ASSERT_FALSE(QFontDatabase::families().contains(QString::fromLatin1(kFamily)));
    const QStringList before = QFontDatabase::families();

    ASSERT_TRUE(QFile::copy(probe, fonts + QStringLiteral("/probe.ttf")));
    EXPECT_FALSE(QFontDatabase::families().contains(QString::fromLatin1(kFamily))) << "seen without a reload";
    SystemFonts::reload();
    const QStringList after = QFontDatabase::families();
    EXPECT_TRUE(after.contains(QString::fromLatin1(kFamily)));
    // Nothing that was there before is lost, the application's own fonts included.
    for (const QString &family : before)
        EXPECT_TRUE(after.contains(family)) << family.toStdString();
}

} // namespace
