// The contact screens as a reviewer looks at them, in English and Egyptian Arabic, at the
// smallest supported window and a large one; saved under build/screenshots/contacts, each
// inspected as the screen inspection checks a screen.
#include "contacts_fixture.h"
#include "core/utils/fmt.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "features/contacts/ui/contact_avatar.h"
#include "features/contacts/ui/contact_form.h"
#include "features/contacts/ui/contact_panel.h"
#include "features/contacts/ui/contact_profile_page.h"
#include "features/contacts/ui/contacts_page.h"
#include "features/contacts/ui/statement_view.h"
#include "support/screen_inspection.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// Holds what each picture needs: the output folder, the photo's bytes, and one KnownFindings
// object that serves every inspection of the test. SetUp and TearDown bracket the shared date
// locale, which the test switches with each language.
class ContactsScreenshots : public ContactsUiTest
{
protected:
    void SetUp() override
    {
        ContactsUiTest::SetUp();
        // Kept so that TearDown can put it back; the date locale lives in Fmt, outside the
        // fixture, and would otherwise leak into the tests that run later.
        m_dateLocale = Fmt::dateLocale();
        QDir().mkpath(dir);
        // A face for one customer, so the photo path shows in the list, panel and profile.
        QImage face(96, 96, QImage::Format_RGB32);
        face.fill(QColor(0x3B, 0x82, 0xF6));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The buffer writes straight into bytes, so once the image is saved bytes holds the whole
        // PNG, ready to upload without a file on disk.
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        m_face = bytes;
    }
    void TearDown() override
    {
        Fmt::setDateLocale(m_dateLocale);
        ContactsUiTest::TearDown();
    }

    void save(const QString &name)
    {
        // The grab shows only what is painted at that moment. Events are settled on both sides of
        // a real 300 ms wait, so work that the first settle starts is also in the picture.
        motion.advance(1000);
        TestUi::settle();
        QTest::qWait(300);
        TestUi::settle();
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        // A failed ASSERT leaves save() alone, not the test: this picture's inspection is skipped
        // and the caller carries on.
        ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
        known.expectClean(window.get(), name);
    }

    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/contacts");
    QByteArray m_face;
    ScreenInspection::KnownFindings known;

private:
    QString m_dateLocale;
};

} // namespace

// Two languages at two sizes make four rounds of four pictures, 16 files in all, named like
// list_panel_en_1024.png. Each round starts its own window and drops it at the end.
TEST_F(ContactsScreenshots, ListWithPanelFormProfileAndStatement)
{
    for (const char *code : {"en", "ar"}) {
        const QString language = QString::fromLatin1(code);
        const QLocale locale = language == "en" ? TestUi::english() : TestUi::egyptian();
        // The language is set in three places: Fmt for dates, the request header for the service,
        // and the locale handed to start(). All three must agree before the first screen loads.
        Fmt::setDateLocale(language);
        services->api->setAcceptLanguage(language);
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            SCOPED_TRACE((language + QString::number(size.width())).toStdString());
            start(SeedUsers::ownerEmail, SeedUsers::ownerPassword, locale, size);
            // Uploaded before the page exists, so the list's first load can already carry it.
            // Contact 2 is also the one whose profile is opened below.
            TestSupport::await(services->api->multipart("/contacts/2/photo", {}, ApiFilePart{"photo", m_face, "face.png"}));
            auto *page = new ContactsPage(*services->api, clock.get());
            host->addWidget(page);
            TestUi::settle();
            // view() is tested first because the rest is of use only once it exists; a page that
            // is still loading does not count as ready.
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->view() && page->cubit().state().page && !page->cubit().state().loading; }, 8000));
            page->view()->table()->table()->moveTo(1);
            TestUi::settle();
            QTest::qWait(300); // the photo arrives
            save(QStringLiteral("list_panel_%1_%2").arg(language).arg(size.width()));
            // Avatars by their radius: 14 in the rows, 30 in the panel.
            auto *panel = page->findChild<ContactPanel *>();
            ASSERT_TRUE(panel);
            // An avatar is twice its radius wide: 2 x 30 = 60 here and 2 x 14 = 28 in the rows.
            EXPECT_EQ(panel->findChild<ContactAvatar *>()->width(), 60);
            EXPECT_EQ(page->view()->table()->findChild<ContactAvatar *>()->width(), 28);

            // The task is held while the sheet is open and awaited only after dismiss(); awaiting
            // it here would block before the sheet could be filled in and photographed.
            auto form = showContactForm(page, std::nullopt, QStringLiteral("customer"));
            ContactForm *sheetView = sheet<ContactForm>();
            ASSERT_TRUE(sheetView);
            sheetView->field("name")->setText(language == "en" ? "Nour Salem" : QString::fromUtf8("نور سالم"));
            save(QStringLiteral("form_%1_%2").arg(language).arg(size.width()));
            // Both windows leave room for the whole 640 px sheet.
            EXPECT_EQ(sheetView->width(), ContactForm::kMaxWidth);
            EXPECT_EQ(sheetView->avatar()->width(), 64);
            top()->dismiss();
            TestSupport::await(std::move(form));
            // deleteLater() acts only when events run, so the settle that follows lets the list
            // page go before the profile is added.
            page->deleteLater();
            TestUi::settle();

            auto *profile = new ContactProfilePage(*services->api, 2, clock.get());
            host->addWidget(profile);
            // tabs() is null until the profile has built them, which makes it the sign that the
            // page is ready.
            ASSERT_TRUE(QTest::qWaitFor([&] { return profile->tabs() != nullptr; }, 8000));
            TestUi::settle();
            QTest::qWait(300);
            save(QStringLiteral("profile_%1_%2").arg(language).arg(size.width()));
            EXPECT_EQ(profile->findChild<QWidget *>(QStringLiteral("profileAvatar"))->findChild<ContactAvatar *>()->width(), 76);
            profile->showStatement();
            StatementView *statement = profile->statementView();
            ASSERT_TRUE(statement);
            ASSERT_TRUE(QTest::qWaitFor([&] { return statement->situation() != "loading"; }, 8000));
            save(QStringLiteral("statement_%1_%2").arg(language).arg(size.width()));
            // Destroys this round's window before the next start() opens one with another locale
            // or size; widget pointers from this round must not be used after it.
            window.reset();
            TestUi::settle();
        }
    }
}
