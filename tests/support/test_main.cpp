#include "core/modules/modules.h"

#include <QApplication>
#include <QByteArray>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// A window's language becomes the application's default locale; each case starts from the
// process's own, whatever the case before it showed.
class DefaultLocaleReset final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override { QLocale::setDefault(m_initial); }

private:
    QLocale m_initial;
};

} // namespace

int main(int argc, char **argv)
{
    // Test discovery runs the binary outside ctest's environment: default to offscreen here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The modules the program loads from beside its application code are where the build
    // put them, not beside this program.
    Modules::setFolder(QStringLiteral(TAVLINO_BINARY_DIR "/data"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DefaultLocaleReset);
    return RUN_ALL_TESTS();
}
