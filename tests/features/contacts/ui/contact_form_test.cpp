/*
 * Runs the contact form, its photo handling and the contact picker against the fake server, and
 * compares what was sent with what the user did. A test opens a sheet, which leaves a coroutine
 * waiting in m_task, then types and presses Save, and takes the sheet's answer with result().
 * Faults set on the server stand for a failed photo upload, a lost answer and a request that never
 * arrives. Several tests count requests over more than one Save, so requests made earlier in the
 * same test matter.
 */
#include "contacts_fixture.h"
#include "core/widgets/segmented_choice.h"
#include "features/contacts/ui/contact_avatar.h"
#include "features/contacts/ui/contact_form.h"
#include "features/contacts/data/contact_rules.h"
#include "features/contacts/ui/contact_picker.h"
#include "features/products/data/catalog_store.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using FakeApi::Fault;
using TestSupport::await;

namespace {

class ContactFormTest : public ContactsUiTest
{
protected:
    void SetUp() override
    {
        ContactsUiTest::SetUp();
        ASSERT_TRUE(m_files.isValid());
    }

    // The task has to be kept while the sheet is open, because its result arrives when the sheet
    // closes. Opening another form replaces the task held before.
    ContactForm *openForm(std::optional<json::object> contact = std::nullopt, const QString &type = "customer")
    {
        m_task.emplace(showContactForm(navigator, std::move(contact), type));
        return sheet<ContactForm>();
    }
    // Moves the held task out, so it can be called once for each openForm(), and after the action
    // that closes the sheet.
    std::optional<json::object> result()
    {
        motion.advance(300);
        return await(std::move(*m_task));
    }

    // A PNG padded to exactly `size` bytes (readers stop at the end chunk).
    QString photoFile(const QString &name, qint64 size)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The padding is the wanted size minus that of the encoded image, so the size asked for
        // must be at least as large as the PNG itself.
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        const QString path = m_files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The file is closed when it goes out of scope, so the full contents are on disk before a
        // caller opens the returned path.
        file.write(bytes);
        return path;
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Fetches the contact through the API's profile address, so a form is opened with the
    // service's answer and not with a row taken straight from the fake server's state.
    json::object contact(qint64 id)
    {
        return await(services->api->get(QStringLiteral("/contacts/%1/profile").arg(id))).at("data").as_object().at("contact").as_object();
    }

    std::optional<QCoro::Task<std::optional<json::object>>> m_task;
    QTemporaryDir m_files;
};

} // namespace

TEST_F(ContactFormTest, ANewContactSendsTrimmedTextsAndLeavesBlanksOut)
{
    start();
    ContactForm *form = openForm(std::nullopt, "supplier");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title()->text(), "New supplier");
    form->typeChoice()->setValue("both");
    // The signal is emitted by hand after the value is set, so the form gets the notice it would
    // get from a user's choice.
    Q_EMIT form->typeChoice()->chosen("both");
    EXPECT_EQ(form->title()->text(), "New customer") << "both reads as a customer";
    type(form->field("name"), "  Nour Salem  ");
    type(form->field("phone"), "");
    type(form->field("address"), "   ");
    type(form->field("credit_limit"), "1500");
    type(form->field("opening_balance"), "-20.5");
    type(form->field("notes"), " pays on Thursdays ");
    EXPECT_EQ(form->avatar()->initial(), "N") << "the avatar follows the typed name";
    press(form->saveButton());
    const std::optional<json::object> saved = result();
    ASSERT_TRUE(saved);
    const QList<json::object> sent = bodies("POST", "/contacts");
    ASSERT_EQ(sent.size(), 1);
    // The full text is compared, so the empty phone and the blank address must be absent, not sent
    // as empty strings. The amounts leave as the typed strings, and the saved contact reads back
    // as the number -20.5.
    EXPECT_EQ(Json::writeStd(sent[0]),
              R"({"type":"both","name":"Nour Salem","credit_limit":"1500","notes":"pays on Thursdays","opening_balance":"-20.5"})");
    EXPECT_EQ(Json::text(*saved, "name"), "Nour Salem");
    EXPECT_EQ(Json::num(*saved, "balance"), -20.5);
}

TEST_F(ContactFormTest, EditingSendsHiddenKeysBackAndNeverTheOpeningBalance)
{
    // This points into the server's own rows. The values are set before start(), so they are
    // already there when the app first loads its data.
    json::object &stored = *server->state().findById("contacts", 2);
    stored["email"] = "sara@example.com";
    stored["tax_number"] = "TX-77";
    stored["notes"] = "old note";
    start();
    const json::object sara = contact(2);
    ContactForm *form = openForm(sara);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title()->text(), "Edit details");
    // isVisibleTo(form) asks whether the field itself is hidden inside the form, whatever the
    // state of the window around it.
    EXPECT_FALSE(form->field("opening_balance")->isVisibleTo(form));
    EXPECT_FALSE(form->field("email")->isVisibleTo(form));
    type(form->field("notes"), "");
    press(form->saveButton());
    ASSERT_TRUE(result());
    const QList<json::object> sent = bodies("PUT", "/contacts/2");
    ASSERT_EQ(sent.size(), 1);
    // The email was not shown, yet it has to be in the body, so the form sends back the value it
    // was opened with. The same goes for tax_number.
    EXPECT_EQ(Json::text(sent[0], "email"), "sara@example.com");
    EXPECT_EQ(Json::text(sent[0], "tax_number"), "TX-77");
    EXPECT_FALSE(sent[0].contains("notes")) << "an emptied field is left out";
    EXPECT_FALSE(sent[0].contains("opening_balance"));
    EXPECT_EQ(Json::text(sent[0], "phone"), "01122223333");
    EXPECT_TRUE(server->requestsTo("POST", "/contacts").isEmpty());
}

TEST_F(ContactFormTest, ADuplicatePhoneIsAskedAndConfirmedWithTheSameRequest)
{
    start();
    ContactForm *form = openForm();
    type(form->field("name"), "Second Mohamed");
    type(form->field("phone"), "01011112222");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // Two open layers are the form's sheet and the question above it, so the question is the one
    // that top() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Layers::openOn(window.get()).size() == 2; }, 5000));
    OverlayRoute *question = top();
    QPushButton *cancel = buttonIn(question, "Cancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    motion.advance(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->saveButton()->isBusy(); }, 5000));
    TestUi::settle();
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1) << "declining keeps the sheet with what was typed";
    EXPECT_EQ(form->field("name")->text(), "Second Mohamed");
    EXPECT_TRUE(toasts(ToastKind::error).isEmpty());

    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Layers::openOn(window.get()).size() == 2; }, 5000));
    QPushButton *confirm = buttonIn(top(), "Confirm");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    const std::optional<json::object> saved = result();
    ASSERT_TRUE(saved);
    const QList<json::object> sent = bodies("POST", "/contacts");
    // The three requests are the Save that was declined, the second Save, and its repeat after
    // Confirm. Comparing the last two shows that confirming changes nothing but the added key.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_FALSE(sent[1].contains("confirm_duplicate"));
    json::object expected = sent[1];
    expected["confirm_duplicate"] = true;
    EXPECT_EQ(Json::writeStd(sent[2]), Json::writeStd(expected)) << "the same body with the confirmation last";
}

TEST_F(ContactFormTest, PhotosUpToTwoMegabytesAreTakenAndOneByteMoreIsRefused)
{
    start();
    ContactForm *form = openForm();
    // The limit itself is allowed: kMaxPhotoBytes + 1 is refused and kMaxPhotoBytes is taken. The
    // refused file comes first, so the check on picked() shows that a refusal leaves nothing
    // selected.
    files->answers.append(photoFile("big.png", ContactRules::kMaxPhotoBytes + 1));
    await(form->choosePhoto());
    EXPECT_FALSE(form->picked());
    EXPECT_EQ(toasts(ToastKind::error), QStringList{"The image must be under 2 MB"});
    EXPECT_EQ(form->photoButton()->text(), "Add photo");
    files->answers.append(photoFile("fits.png", ContactRules::kMaxPhotoBytes));
    await(form->choosePhoto());
    ASSERT_TRUE(form->picked());
    EXPECT_EQ(form->picked()->bytes.size(), ContactRules::kMaxPhotoBytes);
    EXPECT_EQ(form->picked()->name, "fits.png");
    EXPECT_EQ(form->photoButton()->text(), "Change photo");
    EXPECT_TRUE(form->removeButton()->isVisibleTo(form));
    EXPECT_EQ(files->asked.last().request.kinds.first().patterns,
              (QStringList{"*.bmp", "*.gif", "*.jpeg", "*.jpg", "*.png", "*.webp"}));
}

TEST_F(ContactFormTest, RemoveThenAddUploadsOnlyAndAFailedPhotoNeverCreatesTwice)
{
    start();
    // A contact with a photo: remove, then add another: the upload wins, no DELETE.
    const QString photo = photoFile("face.png", 2048);
    await(services->api->multipart("/contacts/3/photo", {}, ApiFilePart{"photo", bytesOf(photo), "face.png"}));
    // The upload that gave contact 3 its photo went to the same address as the one under test.
    // Without clearing, the count of one below would be two.
    server->clearRequests();
    ContactForm *form = openForm(contact(3));
    EXPECT_TRUE(form->removeButton()->isVisibleTo(form));
    form->removePhoto();
    EXPECT_FALSE(form->removeButton()->isVisibleTo(form));
    EXPECT_EQ(form->photoButton()->text(), "Add photo");
    files->answers.append(photo);
    await(form->choosePhoto());
    press(form->saveButton());
    ASSERT_TRUE(result());
    EXPECT_EQ(server->requestsTo("POST", "/contacts/3/photo").size(), 1);
    EXPECT_TRUE(server->requestsTo("DELETE", "/contacts/3/photo").isEmpty());
    EXPECT_EQ(server->requestsTo("POST", "/contacts/3/photo").first().part("photo")->fileName, "face.png");

    // A new contact whose photo step fails: the contact stays, and the next Save updates it
    // and sends the photo again rather than creating a second contact.
    server->clearRequests();
    form = openForm();
    type(form->field("name"), "Photo Person");
    type(form->field("opening_balance"), "10");
    files->answers.append(photo);
    await(form->choosePhoto());
    // The fault answers one upload, so the first Save creates the contact and then fails on its
    // photo, while the second Save's upload gets through.
    server->inject("POST", "/contacts/:id/photo", Fault::answer(FakeApi::Response::error(500, "Storage is down.")).times(1));
    press(form->saveButton());
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1) << "the sheet stays open";
    EXPECT_FALSE(toasts(ToastKind::error).isEmpty());
    ASSERT_EQ(bodies("POST", "/contacts").size(), 1);
    // The id kept by the form is what turns the next Save into a PUT on that contact instead of
    // another POST.
    ASSERT_TRUE(form->createdId());
    const QString path = QStringLiteral("/contacts/%1").arg(*form->createdId());
    press(form->saveButton());
    const std::optional<json::object> saved = result();
    ASSERT_TRUE(saved);
    EXPECT_EQ(bodies("POST", "/contacts").size(), 1) << "no second contact";
    ASSERT_EQ(bodies("PUT", path).size(), 1);
    // The opening balance of 10 went out with the POST. The second Save counts as an edit, so it
    // is left out.
    EXPECT_FALSE(bodies("PUT", path)[0].contains("opening_balance"));
    // Two uploads in total: the one that failed and its repeat after the PUT.
    EXPECT_EQ(server->requestsTo("POST", path + "/photo").size(), 2);
    EXPECT_FALSE(ContactRules::fieldText(*saved, "photo_url").isEmpty());
}

TEST_F(ContactFormTest, AvatarsLoadServerPhotosOnlyOverHttpAndShowTheInitialOtherwise)
{
    start();
    const QString photo = photoFile("face.png", 4096);
    const json::object withPhoto = await(uploadContactPhoto(*services->api, 5, {bytesOf(photo), "face.png"}));
    const QString url = ContactRules::fieldText(withPhoto, "photo_url");
    // The stored address has to name localhost, or the check that the avatar rewrites it to the
    // server's origin would prove nothing.
    ASSERT_TRUE(url.startsWith("http://localhost:")) << url.toStdString();

    auto *shown = new ContactAvatar(withPhoto, 30);
    // A blank name and a file address together: the photo must not be shown, and the initial falls
    // back to "?".
    auto *local = new ContactAvatar(json::object{{"name", " "}, {"photo_url", "file:///etc/hostname"}}, 14);
    host->addWidget(shown);
    host->addWidget(local);
    TestUi::settle();
    EXPECT_TRUE(shown->photoAddress().startsWith(server->origin())) << "reached through the API's host";
    shown->repaint();
    // Each poll repaints before asking, so a photo that has arrived since the last poll can be
    // taken up by the new paint.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        shown->repaint();
        return shown->showsPhoto();
    }, 5000));
    const QList<FakeApi::Request> fetched = server->requestsTo("GET", "/storage/contacts/5.jpg");
    ASSERT_FALSE(fetched.isEmpty());
    EXPECT_FALSE(fetched.last().header("Authorization")) << "photos go without the session's token";
    local->repaint();
    TestUi::settle();
    EXPECT_FALSE(local->showsPhoto());
    EXPECT_EQ(local->initial(), "?");
    // An avatar made with 30 measures 60 by 60, so that argument is half of its side.
    EXPECT_EQ(shown->size(), QSize(60, 60));
}

TEST_F(ContactFormTest, ThePickerAddsAContactThatTheNextSearchFindsBeforeAnySync)
{
    start();
    // The picker's task is held while a second sheet, the form, is opened from it. Saving the form
    // completes both: the new contact comes back as the picker's choice.
    auto picking = pickContact(navigator, QStringLiteral("supplier"));
    auto *picker = sheet<ContactPicker>();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->addButton(), nullptr);
    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    ContactForm *form = sheet<ContactForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->title()->text(), "New supplier");
    type(form->field("name"), "Fresh Farms");
    press(form->saveButton());
    motion.advance(300);
    const std::optional<json::object> chosen = await(std::move(picking));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Json::text(*chosen, "name"), "Fresh Farms");
    // Searches the catalog with no sync in between. The matching id shows that it found the
    // contact just made, not another with a similar name.
    const QList<json::object> found = await(services->catalog->contacts(QStringLiteral("Fresh"), QStringLiteral("supplier")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(Json::intOpt(found[0], "id"), Json::intOpt(*chosen, "id"));

    // A user who may not add contacts has no "Add".
    window.reset();
    TestUi::settle();
    // These permissions must be in place before start(), since the picker decides on its Add
    // button from the rights of the user who signs in.
    setPermissions(3, {"contacts.view", "sales.create"});
    start("cashier@tavlino.test", "cashier1234");
    auto again = pickContact(navigator, QStringLiteral("customer"));
    picker = sheet<ContactPicker>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->addButton(), nullptr);
    // Dismissing the picker completes its task with an empty result, which is what the next line
    // expects.
    top()->dismiss();
    EXPECT_FALSE(await(std::move(again)));
}

// A new contact the service saved while its answer was lost: the second Save finds it (by its
// phone, else its name) and closes with it instead of making a twin; one that never arrived
// is sent again.
TEST_F(ContactFormTest, ANewContactWhoseAnswerWasLostIsFoundBeforeItGoesAgain)
{
    start();
    struct Case
    {
        const char *name;
        const char *phone;
        Fault fault;
        // True when the service stored the contact although its answer was lost, false when the
        // request never reached it. Just the second case has a phone, so the other two have to
        // rely on the name.
        bool booked;
    };
    const Case cases[] = {
        {"Lost Answer One", "", Fault::loseReply(), true},
        {"Lost Answer Two", "01077778888", Fault::loseReply(), true},
        {"Never Arrived", "", Fault::drop(), false},
    };
    // Counts rows in the server's own data, so a twin would show up even if the app did not know
    // about it.
    const auto named = [this](const QString &name) {
        qsizetype count = 0;
        for (const json::value &row : server->state().rows("contacts"))
            count += Json::text(row.as_object(), "name") == name ? 1 : 0;
        return count;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the requests of earlier cases, so the count taken here serves as the
        // base for this case.
        const qsizetype posts = bodies("POST", "/contacts").size();
        server->inject("POST", "/contacts", c.fault.times(1));
        ContactForm *form = openForm();
        ASSERT_NE(form, nullptr);
        type(form->field("name"), c.name);
        type(form->field("phone"), c.phone);
        // The mark is taken just before Save, so only toasts raised from here on are compared. It
        // is renewed before the second Save for the same reason.
        TestToasts::Seen earlier = TestToasts::seen();
        press(form->saveButton());
        EXPECT_EQ(TestToasts::since(earlier), QStringList{"Not sure it was saved: check before trying again."});
        ASSERT_EQ(Layers::openOn(window.get()).size(), 1) << "the sheet stays";

        earlier = TestToasts::seen();
        press(form->saveButton());
        const std::optional<json::object> saved = result();
        ASSERT_TRUE(saved);
        EXPECT_EQ(named(c.name), 1);
        EXPECT_EQ(Json::text(*saved, "name"), c.name);
        EXPECT_TRUE(Json::intOpt(*saved, "id"));
        // A stored contact adds one POST, because the second Save finds it and sends no more. One
        // that never arrived adds two: the dropped request and its repeat. Both end with exactly
        // one row of that name.
        EXPECT_EQ(bodies("POST", "/contacts").size(), posts + (c.booked ? 1 : 2));
        EXPECT_EQ(TestToasts::since(earlier).contains("It was saved the first time: nothing was sent again."), c.booked);
    }
}
