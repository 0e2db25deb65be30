/*
 * Runs the application signed in and checks that its screens follow the chosen language.
 * SwitchTextTables reads the interface wordings from the source tree; the page walk collects the
 * visible texts and reports those that are a wording of the other language. This is done for the
 * shell's routes in Arabic, and for the main sections after a live switch to English. The last
 * test reads arrow directions from rendered buttons, because the layout and the glyph can each be
 * mirrored or not. start() must come before open(), which needs the running application.
 */
#include "app/router/app_router.h"
#include "app/router/feature_routes.h"
#include "app/shell/app_shell.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/locale_cubit.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/fit_label.h"
#include "core/widgets/pagination_bar.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/status_chip.h"
#include "features/settings/ui/account_page.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TestSupport::await;

// The interface texts of every table, by language: a visible text equal to a wording of the
// other language (and not also one of the shown language) is a text left untranslated.
class SwitchTextTables
{
public:
    // Loads all wordings first, then takes away those that prove nothing about the language: demo
    // data, shared wordings and texts without letters of their own script. The removal needs the
    // full set, as a wording may come from one table and its double from another.
    SwitchTextTables()
    {
        QDirIterator tables(QStringLiteral(TAVLINO_SOURCE_DIR "/src"), {QStringLiteral("texts.tsv")}, QDir::Files,
                            QDirIterator::Subdirectories);
        while (tables.hasNext()) {
            QFile file(tables.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &raw : file.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw);
                if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                // Key, English, Egyptian Arabic and, if present, standard Arabic; a line with
                // fewer than three cells is skipped.
                const QStringList cells = line.split(QLatin1Char('\t'));
                if (cells.size() < 3)
                    continue;
                const QString english = cells.at(1).trimmed();
                const QString egyptian = cells.at(2).trimmed();
                // With no fourth cell, or a blank one, the Egyptian wording serves for both, and
                // the second Arabic insert merely repeats the first.
                const QString standard = cells.size() > 3 && !cells.at(3).trimmed().isEmpty() ? cells.at(3).trimmed() : egyptian;
                // Wordings with arguments are never shown as written.
                if (english.contains(QLatin1Char('{')) || english.contains(QLatin1Char('\\')))
                    continue;
                // English is stored in lower case, so a label shown as SAVE still matches Save;
                // foreignKey() lowers the shown text in the same way. A wording found twice keeps
                // the key read last.
                m_english.insert(english.toLower(), cells.at(0));
                m_arabic.insert(egyptian, cells.at(0));
                m_arabic.insert(standard, cells.at(0));
            }
        }
        // A wording that is also the demo store's data (a category named "Services") is data.
        QDirIterator seeds(QStringLiteral(TAVLINO_FAKE_API_SEED_DIR), {QStringLiteral("*.json")}, QDir::Files);
        // Takes each quoted string, with its backslash escapes left as written. It matches field
        // names as well as values, so either one removes an equal wording.
        const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
        while (seeds.hasNext()) {
            QFile seed(seeds.next());
            if (!seed.open(QIODevice::ReadOnly))
                continue;
            for (const QRegularExpressionMatch &match : quoted.globalMatch(QString::fromUtf8(seed.readAll()))) {
                m_english.remove(match.captured(1).toLower());
                m_arabic.remove(match.captured(1));
            }
        }
        // A wording both languages share (a brand, a name) says nothing about the language.
        for (auto it = m_arabic.cbegin(); it != m_arabic.cend(); ++it)
            m_english.remove(it.key().toLower());
        for (auto it = m_english.cbegin(); it != m_english.cend(); ++it)
            m_arabic.remove(it.key());
        // Two Latin letters in a row are needed: a sign such as "%" or a single letter is dropped,
        // as it can stand on a page in either language.
        const QRegularExpression letters(QStringLiteral("[A-Za-z]{2}"));
        for (auto it = m_english.begin(); it != m_english.end();)
            it = letters.match(it.key()).hasMatch() ? std::next(it) : m_english.erase(it);
        // An Arabic wording needs at least one character from this range. A name kept in Latin
        // letters in the Arabic column goes out here.
        const QRegularExpression arabic(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
        for (auto it = m_arabic.begin(); it != m_arabic.end();)
            it = arabic.match(it.key()).hasMatch() ? std::next(it) : m_arabic.erase(it);
    }

    // Guards against a check that cannot fail: with no wordings read, no text would count as
    // foreign.
    bool empty() const { return m_english.isEmpty() || m_arabic.isEmpty(); }
    // The key of a wording in the language that is not the one shown, none when it is not one.
    QString foreignKey(const QString &shown, bool arabicShown) const
    {
        // QHash::value gives an empty string for a text that is not in the table, which callers
        // read as nothing found.
        return arabicShown ? m_english.value(shown.trimmed().toLower()) : m_arabic.value(shown.trimmed());
    }

private:
    QHash<QString, QString> m_english;
    QHash<QString, QString> m_arabic;
};

const SwitchTextTables &switchTextTables()
{
    // Built on the first call and then shared, so the files are read only once.
    static const SwitchTextTables tables;
    return tables;
}

QString switchPlainText(const QString &text)
{
    // Markup is taken off so that a label with a bold Save compares equal to the plain wording.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Every text a user can read on the widgets shown under `root`, with the widget it is on.
QList<std::pair<QWidget *, QString>> switchShownTexts(QWidget *root)
{
    QList<std::pair<QWidget *, QString>> out;
    // Covers descendants, not `root` itself. isVisible() is also false under a hidden parent, so
    // pages that lie behind are left out.
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        const auto add = [&](const QString &text) {
            if (!text.trimmed().isEmpty())
                out.append({widget, switchPlainText(text)});
        };
        // One text per widget, chosen by its type. A line edit gives its placeholder and not its
        // content, which is what the user typed.
        if (auto *label = qobject_cast<QLabel *>(widget))
            add(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            add(button->text());
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            add(line->placeholderText());
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            add(combo->currentText());
        else if (auto *fit = qobject_cast<FitLabel *>(widget))
            add(fit->text());
        else if (auto *chip = qobject_cast<StatusChip *>(widget))
            add(chip->label());
        // Tab bars and segmented choices hold several labels each, so they are handled apart from
        // the chain above.
        if (auto *tabs = qobject_cast<QTabBar *>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        if (auto *segments = qobject_cast<SegmentedChoice *>(widget))
            for (const SegmentedChoice::Segment &segment : segments->segments())
                add(segment.label);
    }
    return out;
}

QString switchWidgetPath(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *at = widget; at; at = at->parentWidget())
        names.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName());
    // Keeps the last five names at most: of seven, mid(2) drops the two outermost. The max keeps
    // the start from going below zero in a shallow tree.
    return names.mid(std::max<qsizetype>(0, names.size() - 5)).join(QLatin1Char('/'));
}

// The texts on the page in front that belong to the other language.
QStringList switchForeignTexts(QWidget *page, bool arabicShown)
{
    QStringList found;
    for (const auto &[widget, text] : switchShownTexts(page)) {
        // Only a whole text that equals a wording is matched, not one with arguments filled in or
        // put together from parts.
        const QString key = switchTextTables().foreignKey(text, arabicShown);
        if (!key.isEmpty())
            found << QStringLiteral("%1 \"%2\" (%3)").arg(switchWidgetPath(widget), text, key);
    }
    return found;
}

// Every location the router knows inside the shell, a parameter standing for the first record.
QStringList switchShellLocations()
{
    QStringList out;
    const QRegularExpression parameter(QStringLiteral(":[A-Za-z]+"));
    std::function<void(const QList<RouteDef> &)> walk = [&](const QList<RouteDef> &routes) {
        for (const RouteDef &route : routes) {
            // A path like /invoices/:id/return becomes /invoices/1/return. Each path is used as it
            // stands and is not joined to its parent's.
            out << QString(route.path).replace(parameter, QStringLiteral("1"));
            walk(route.routes);
        }
    };
    walk(FeatureRoutes::sections());
    return out;
}

// Which way an arrow or a chevron drawn at `area` of `shot` points, read from the picture on
// the screen.
enum class Points { left, right, unknown };

Points switchPointing(const QImage &shot, const QRect &area, const QColor &ink, char16_t left, char16_t right)
{
    // Adds up the differences of the three channels, so softened edge pixels still count as ink.
    // Against ink 100,100,100 a pixel 120,120,120 differs by 60 and counts; 140,140,140 differs by
    // 120 and does not.
    const auto near = [&ink](QRgb pixel) {
        return std::abs(qRed(pixel) - ink.red()) + std::abs(qGreen(pixel) - ink.green()) +
                   std::abs(qBlue(pixel) - ink.blue()) < 90;
    };
    // The answer is an index into the list given here, so the order left, right must match the
    // cases. Anything else is unknown, which no test expects, so an unreadable arrow fails.
    switch (TestUi::drawnGlyph(shot, area, near, {left, right})) {
    case 0: return Points::left;
    case 1: return Points::right;
    default: return Points::unknown;
    }
}

// Gives a failure a readable word, as an enum class is not printed by name.
const char *switchPointsName(Points points)
{
    return points == Points::left ? "left" : points == Points::right ? "right" : "unknown";
}

class LanguageSwitchTest : public AppRootTest
{
protected:
    void start(const char *code) { startSignedIn(code); }

    // Opens `location` and gives its first loads their time.
    QWidget *open(const QString &location)
    {
        // The router may redirect, so the page returned is the one now in front, not necessarily
        // the one `location` names.
        app->router().go(location);
        QTest::qWait(150);
        TestUi::settle();
        return app->router().currentPage();
    }
};

TEST_F(LanguageSwitchTest, EveryRouteBuiltWhileArabicIsChosenShowsArabic)
{
    ASSERT_FALSE(switchTextTables().empty());
    start("ar");
    for (const QString &location : switchShellLocations()) {
        QWidget *page = open(location);
        ASSERT_TRUE(page) << qPrintable(location);
        const QStringList english = switchForeignTexts(page, true);
        EXPECT_TRUE(english.isEmpty()) << qPrintable(location) << ": English on an Arabic page:\n  "
                                       << qPrintable(english.join(QStringLiteral("\n  ")));
    }
}

TEST_F(LanguageSwitchTest, ASwitchReachesEveryShownPageAndKeepsWhatWasTypedWhereItWasMade)
{
    start("ar");
    QStringList sections;
    for (const char *path : {Paths::kInvoices, Paths::kProducts, Paths::kContacts, Paths::kStaff, Paths::kFinance,
                             Paths::kPos, Paths::kReports, Paths::kHr, Paths::kHome})
        sections << QString::fromLatin1(path);
    // The sections are visited before the switch so that their pages already exist in Arabic when
    // the language changes; pages first built afterwards would not test the switch.
    for (const QString &location : sections)
        open(location);

    // Opened last, so that this page is in front when the switch is made.
    auto *account = qobject_cast<AccountPage *>(open(QString::fromLatin1(Paths::kAccount)));
    ASSERT_TRUE(account);
    account->pinField()->setText(QStringLiteral("4321"));
    await(app->localeCubit().set(QStringLiteral("en")));
    TestUi::settle();

    // Compares pointers and stops here if they differ, because `account` might then no longer be a
    // live page to read from.
    ASSERT_EQ(app->router().currentPage(), account) << "the page the language was switched on stays";
    EXPECT_EQ(account->pinField()->text(), QStringLiteral("4321"));
    const QStringList arabicOnAccount = switchForeignTexts(account, false);
    EXPECT_TRUE(arabicOnAccount.isEmpty()) << qPrintable(arabicOnAccount.join(QStringLiteral("\n  ")));
    for (const QString &location : sections) {
        QWidget *page = open(location);
        ASSERT_TRUE(page) << qPrintable(location);
        const QStringList arabic = switchForeignTexts(page, false);
        EXPECT_TRUE(arabic.isEmpty()) << qPrintable(location) << ": Arabic after the switch to English:\n  "
                                      << qPrintable(arabic.join(QStringLiteral("\n  ")));
    }
}

TEST_F(LanguageSwitchTest, NextArrowsPointTheWayTheLineReads)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/arrows");
    QDir().mkpath(dir);
    // Started in Arabic, then switched live: to English and back to the other Arabic.
    const struct
    {
        const char *code;
        Points next;
    } cases[] = {{"ar", Points::left}, {"en", Points::right}, {"ar_SA", Points::left}};
    start(cases[0].code);
    for (const auto &c : cases) {
        // The first pass sets the language the application was started in; the next two are live
        // switches.
        await(app->localeCubit().set(QString::fromLatin1(c.code)));
        TestUi::settle();
        for (const QSize size : {QSize(1024, 768), QSize(1600, 900)}) {
            const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(c.code)).arg(size.width());
            SCOPED_TRACE(tag.toStdString());
            window->resize(size);
            TestUi::settle();

            // A list of many pages: Next stands at the end of the pager and points there.
            QWidget *products = open(QString::fromLatin1(Paths::kProducts));
            ASSERT_TRUE(products);
            PaginationBar *pager = nullptr;
            for (PaginationBar *bar : products->findChildren<PaginationBar *>())
                if (bar->isVisible())
                    pager = bar;
            ASSERT_TRUE(pager);
            // Next is enabled only once the list has loaded and has a further page, so this waits
            // instead of checking at once.
            ASSERT_TRUE(QTest::qWaitFor([&] { return pager->nextButton()->isEnabled(); }, 5000)) << "more than one page";
            TestUi::settle();
            EXPECT_TRUE(window->grab().save(QStringLiteral("%1/products_%2.png").arg(dir, tag)));
            QToolButton *next = pager->nextButton();
            // The icon is taken to lie in the middle of the button. A 16-pixel icon has its centre
            // at 7 and a 32-pixel button at 15, so the area moves by 8 and covers 8 to 23.
            const QRect icon(QPoint(0, 0), next->iconSize());
            EXPECT_STREQ(switchPointsName(switchPointing(next->grab().toImage(),
                                                         icon.translated(next->rect().center() - icon.center()),
                                                         AppColors::slate, AppIcons::chevronLeft, AppIcons::chevronRight)),
                         switchPointsName(c.next));
            // The glyph could be right on a misplaced button, so the positions are compared too:
            // in Arabic, Next must lie to the left of Back.
            const bool endIsLeft = next->mapTo(pager, QPoint(0, 0)).x() < pager->backButton()->mapTo(pager, QPoint(0, 0)).x();
            EXPECT_EQ(endIsLeft, c.next == Points::left) << "the button itself at the end";

            // The first step of the store's set-up: its Next carries a forward arrow.
            QWidget *onboarding = open(QStringLiteral("/onboarding"));
            ASSERT_TRUE(onboarding);
            auto *step = onboarding->findChild<AsyncButton *>(QStringLiteral("storeNext"));
            ASSERT_TRUE(step);
            EXPECT_TRUE(window->grab().save(QStringLiteral("%1/onboarding_%2.png").arg(dir, tag)));
            // The arrow is the visible label that carries a pixmap; a label with text has a null
            // one.
            QLabel *arrow = nullptr;
            for (QLabel *label : step->findChildren<QLabel *>())
                if (!label->pixmap().isNull() && label->isVisible())
                    arrow = label;
            ASSERT_TRUE(arrow);
            // The label's corner is mapped into the button, because the grabbed picture uses the
            // button's own coordinates. The ink looked for here is white, not the slate of the
            // pager.
            EXPECT_STREQ(switchPointsName(switchPointing(step->grab().toImage(),
                                                         QRect(arrow->mapTo(step, QPoint(0, 0)), arrow->size()),
                                                         AppColors::white, AppIcons::arrowBack, AppIcons::arrowForward)),
                         switchPointsName(c.next));
        }
    }
}

} // namespace
