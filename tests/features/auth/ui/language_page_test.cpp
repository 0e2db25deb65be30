/*
 * Checks how the language page tries out a language and how it keeps one. A tap on a tile applies
 * the language to the whole window through the shared LocaleCubit, and Continue stores it. To tell
 * the two apart, the tests build a second LocaleCubit over the same database and see what it
 * loads.
 */
#include "auth_screens_fixture.h"

#include "core/l10n/app_localizations.h"
#include "features/auth/ui/language_page.h"
#include "features/auth/ui/language_tile.h"
#include "features/auth/ui/texts.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class LanguageScreen : public AuthScreensTest
{
protected:
    // Gives null for a code without a tile; the tests use the result directly, so they must pass a
    // code the page lists.
    LanguageTile *tile(LanguagePage *page, const QString &code)
    {
        for (LanguageTile *t : page->tiles())
            if (t->language().code == code)
                return t;
        return nullptr;
    }

    // Returns a list so that comparing it with one code also fails when no tile, or more than one,
    // is selected.
    QStringList selected(LanguagePage *page)
    {
        QStringList out;
        for (LanguageTile *t : page->tiles())
            if (t->isSelected())
                out << t->language().code;
        return out;
    }

    // The next run of the program on the same device.
    LocaleCubit &nextStart()
    {
        // Starts from the database alone, so a language that was only previewed is not seen. A
        // further call destroys the object returned before.
        next = std::make_unique<LocaleCubit>(*db, *client);
        TestSupport::await(next->load());
        return *next;
    }

    std::unique_ptr<LocaleCubit> next;
};

TEST_F(LanguageScreen, TilesInTableOrderWithTheAppliedOneSelectedAndContinueFocused)
{
    auto *page = place(new LanguagePage(*locale));
    QStringList codes;
    for (LanguageTile *t : page->tiles())
        codes << t->language().code;
    EXPECT_EQ(codes, (QStringList{"ar", "ar_SA", "en"}));
    // Nothing has been chosen on this device yet, so the selected tile shows the default.
    EXPECT_EQ(selected(page), QStringList{"ar"});
    EXPECT_TRUE(page->continueButton()->hasFocus());
    // Each tile reads in its own language's direction.
    EXPECT_EQ(tile(page, "ar_SA")->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(tile(page, "en")->layoutDirection(), Qt::LeftToRight);
}

TEST_F(LanguageScreen, ATapPreviewsTheWholeScreenAndStoresNothing)
{
    auto *page = place(new LanguagePage(*locale));
    QTest::mouseClick(tile(page, "en"), Qt::LeftButton);

    EXPECT_EQ(selected(page), QStringList{"en"});
    // The same page is still on show: the fixture's window follows the cubit's change, and the
    // page renews its texts in place.
    EXPECT_EQ(window->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(page->continueButton()->text(), QStringLiteral("Continue"));
    EXPECT_EQ(page->blurb()->text(), AuthTexts(l10nOf(page)).languageBlurb());
    EXPECT_TRUE(page->blurb()->text().startsWith(QStringLiteral("Sales, stock")));

    LocaleCubit &again = nextStart();
    EXPECT_FALSE(again.chosen()) << "leaving without Continue asks again on the next start";
    EXPECT_EQ(again.language().code, QStringLiteral("ar"));
}

TEST_F(LanguageScreen, ContinueStoresThePreviewedLanguage)
{
    auto *page = place(new LanguagePage(*locale));
    QTest::mouseClick(tile(page, "ar_SA"), Qt::LeftButton);
    QTest::mouseClick(page->continueButton(), Qt::LeftButton);
    // The choice must be stored before the next start reads the database, so the test waits for it
    // first.
    ASSERT_TRUE(eventually([&] { return locale->chosen(); }));

    LocaleCubit &again = nextStart();
    EXPECT_TRUE(again.chosen());
    EXPECT_EQ(again.language().code, QStringLiteral("ar_SA"));
    EXPECT_EQ(page->continueButton()->text(), QStringLiteral("متابعة"));
}

TEST_F(LanguageScreen, EnterContinuesWithTheLanguageShown)
{
    auto *page = place(new LanguagePage(*locale));
    // No tile was tapped, so Continue confirms the language already applied.
    QTest::keyClick(page->continueButton(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return locale->chosen(); }));
    EXPECT_EQ(nextStart().language().code, QStringLiteral("ar"));
}

TEST_F(LanguageScreen, TheHeadingIsTheSameTwoLanguageTextInEveryLanguage)
{
    auto *page = place(new LanguagePage(*locale));
    const QString heading = page->heading()->text();
    EXPECT_TRUE(heading.contains(QStringLiteral("اختار لغتك  •  Choose your language")));
    // The page starts in "ar", so with this order each preview is a real change of language. The
    // heading keeps its left-to-right direction even under the two Arabic ones.
    for (const char *code : {"en", "ar_SA", "ar"}) {
        SCOPED_TRACE(code);
        locale->preview(QString::fromLatin1(code));
        EXPECT_EQ(page->heading()->text(), heading);
        EXPECT_EQ(page->heading()->layoutDirection(), Qt::LeftToRight);
    }
}

} // namespace
