/*
 * Drives the receipt design screen through its widgets and checks what comes out: the options the
 * page holds, the settings stored on the server and the PDF preview. Edited text reaches the
 * page's options once the typing delay has run out on the fake clock, and a save stores text that
 * is still waiting. Block switches and template chips take effect without the clock moving. Each
 * test therefore opens the page, edits, then advances the clock or presses save before it reads a
 * text back.
 */
#include "core/printing/pdf_kit.h"
#include "core/printing/print_settings.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/print/pdf_preview.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/settings/ui/receipt_design_page.h"
#include "features/settings/ui/receipt_designer.h"
#include "support/fake_clock.h"
#include "support/pdf_tools.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// The receipt design screen of the demo store's owner, its typing delay on a test clock.
class ReceiptDesignTest : public FinanceUiTest
{
protected:
    // Returns a copy taken at the moment of the call, so it has to be called after the save whose
    // result is wanted.
    json::object storedSettings() { return server->state().recordOf("tenant").at("settings").as_object(); }

    // Whatever the page should find at its start, such as the stored paper size, must be set
    // before this call. Adding the page to the layout gives it a parent widget, so tests don't
    // delete the returned pointer.
    ReceiptDesignPage *open()
    {
        auto *page = new ReceiptDesignPage(*services->api, *session, clock);
        layout->addWidget(page);
        page->show();
        TestUi::settle();
        return page;
    }
    // Types into the field's inner editor without clearing it first, so tests empty a field that
    // may already hold text with setText(QString()).
    static void typeInto(AppField *field, const QString &text)
    {
        QWidget *editor = field->editor();
        editor->setFocus();
        TestUi::typeText(editor, text);
    }
    // Inverts the switch by a click instead of setting a state. The blocks start switched on here,
    // so a first flip turns one off and a second would turn it on again.
    static void flip(ReceiptDesigner *designer, const char *block)
    {
        designer->blockSwitch(QString::fromLatin1(block))->toggle()->click();
        TestUi::settle();
    }

    // The page is given this same instance, so advance() in a test moves the page's own delay. The
    // fixture is built anew for each test, and the clock with it.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
};

TEST_F(ReceiptDesignTest, AnyTemplateChipSwitchesEveryBlockBackOn)
{
    ReceiptDesignPage *page = open();
    ReceiptDesigner *designer = page->designer();
    flip(designer, "customer");
    flip(designer, "logo");
    EXPECT_FALSE(page->options().on(QStringLiteral("customer")));
    EXPECT_FALSE(designer->blockSwitch(QStringLiteral("logo"))->isChecked());
    // The chip of the template already in use is clicked on purpose: choosing it again changes no
    // template but must still reset the blocks. The chip's index is the enum's integer value.
    const ReceiptTemplate current = page->options().receiptTemplate;
    designer->templateChip(int(current))->click();
    TestUi::settle();
    for (const auto &[key, on] : page->options().all())
        EXPECT_TRUE(on) << key.toStdString();
    EXPECT_TRUE(designer->blockSwitch(QStringLiteral("customer"))->isChecked());
    designer->templateChip(1)->click();
    TestUi::settle();
    EXPECT_EQ(page->options().receiptTemplate, ReceiptTemplate::compact);
    EXPECT_TRUE(designer->templateChip(1)->isSelected());
    EXPECT_FALSE(designer->templateChip(0)->isSelected());
}

TEST_F(ReceiptDesignTest, AChipWithNothingFocusedAppendsToTheWelcomeLine)
{
    ReceiptDesignPage *page = open();
    ReceiptDesigner *designer = page->designer();
    designer->greetingField()->setText(QStringLiteral("Welcome to "));
    // No field has been given focus by the test, so the value falls back to the welcome line and
    // lands at its end.
    designer->findChild<ChoiceChip *>(QStringLiteral("placeholder_store"))->click();
    EXPECT_EQ(designer->greetingField()->text(), QStringLiteral("Welcome to {store}"));
    EXPECT_TRUE(designer->hasPendingTexts()) << "a chip restarts the typing delay";
    clock->advance(ReceiptDesigner::kTypingDelayMs);
    EXPECT_EQ(page->options().greeting, QStringLiteral("Welcome to {store}"));

    // With the caret inside the thank-you line, the value goes there, the caret behind it.
    QLineEdit *thanks = designer->thanksField()->lineEdit();
    designer->thanksField()->setText(QStringLiteral("Thanks , come again"));
    // The thank-you field may be built on a multi-line or a single-line editor. A null textEdit()
    // selects the line edit, and the caret is set through whichever exists.
    QPlainTextEdit *multi = designer->thanksField()->textEdit();
    if (multi) {
        multi->setFocus();
        QTextCursor cursor = multi->textCursor();
        // Position 7 lies just behind "Thanks " and before the comma. textCursor() returns a copy,
        // so the move counts only after setTextCursor().
        cursor.setPosition(7);
        multi->setTextCursor(cursor);
    } else {
        thanks->setFocus();
        thanks->setCursorPosition(7);
    }
    // The chip picks its target by focus, so the click must wait until the editor really has it.
    // This wait runs in real time, not on the fake clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return designer->thanksField()->editor()->hasFocus(); }, 2000));
    designer->findChild<ChoiceChip *>(QStringLiteral("placeholder_customer"))->click();
    EXPECT_EQ(designer->thanksField()->text(), QStringLiteral("Thanks {customer}, come again"));
    // The caret was at 7 and "{customer}" is 10 characters long, so it ends at 17.
    EXPECT_EQ(multi ? multi->textCursor().position() : thanks->cursorPosition(), 17);
    EXPECT_EQ(designer->greetingField()->text(), QStringLiteral("Welcome to {store}"));
}

// Typing in both groups within the delay reports both; a save within it saves what is shown.
TEST_F(ReceiptDesignTest, TextsTypedInsideTheDelayAreNeitherLostNorLate)
{
    ReceiptDesignPage *page = open();
    ReceiptDesigner *designer = page->designer();
    designer->greetingField()->setText(QString());
    typeInto(designer->greetingField(), QStringLiteral("Hello {store}"));
    clock->advance(ReceiptDesigner::kTypingDelayMs - 100);
    typeInto(designer->qrLabelField(), QStringLiteral("Follow us"));
    // The label was typed 100 ms before the first delay would have ended, and it gets a full delay
    // of its own: one millisecond short of that, it must not have been reported yet.
    clock->advance(ReceiptDesigner::kTypingDelayMs - 1);
    EXPECT_NE(page->options().qrLabel, QStringLiteral("Follow us")) << "still inside the delay";
    clock->advance(1);
    EXPECT_EQ(page->options().greeting, QStringLiteral("Hello {store}"));
    EXPECT_EQ(page->options().qrLabel, QStringLiteral("Follow us"));

    designer->policyField()->setText(QString());
    typeInto(designer->policyField(), QStringLiteral("No returns on sale items"));
    // The clock isn't advanced after the policy is typed, so the text can only reach the server if
    // saving collects what is still pending.
    press(page->saveButton());
    const json::object stored = storedSettings();
    EXPECT_EQ(Json::text(stored, "return_policy"), QStringLiteral("No returns on sale items"));
    EXPECT_EQ(Json::text(stored, "receipt_header"), QStringLiteral("Hello {store}"));
    EXPECT_EQ(Json::text(stored, "receipt_qr_label"), QStringLiteral("Follow us"));
    EXPECT_FALSE(designer->hasPendingTexts());
}

TEST_F(ReceiptDesignTest, TheQrFieldsHideWithTheirBlockAndTheirTextsAreStillSaved)
{
    ReceiptDesignPage *page = open();
    ReceiptDesigner *designer = page->designer();
    EXPECT_TRUE(designer->qrSection()->isVisible());
    typeInto(designer->qrLinkField(), QStringLiteral("  https://facebook.com/nile  "));
    clock->advance(ReceiptDesigner::kTypingDelayMs);
    // The link was reported before its block is switched off; hiding the section must leave the
    // text in the options, with the surrounding spaces trimmed.
    flip(designer, "qr");
    EXPECT_FALSE(designer->qrSection()->isVisible());
    EXPECT_EQ(page->options().qrLink, QStringLiteral("https://facebook.com/nile"));
    designer->greetingField()->setText(QString());
    // A lone space counts as a cleared line, since the stored text is expected to be empty.
    typeInto(designer->greetingField(), QStringLiteral(" "));
    press(page->saveButton());
    const json::object stored = storedSettings();
    EXPECT_EQ(Json::text(stored, "receipt_qr_link"), QStringLiteral("https://facebook.com/nile"));
    // The fallback is true, so a key left out of the stored settings would fail here instead of
    // passing as switched off.
    EXPECT_FALSE(Json::flag(stored, "show_qr", true));
    EXPECT_FALSE(Json::flag(stored.at("receipt_blocks").as_object(), "qr", true));
    // A cleared line is stored as empty text, not left out.
    ASSERT_TRUE(stored.contains("receipt_header"));
    EXPECT_EQ(Json::text(stored, "receipt_header"), QString());
    // The session carries the saved design.
    EXPECT_EQ(ReceiptOptions::of(*session->session()).qrLink, QStringLiteral("https://facebook.com/nile"));
}

TEST_F(ReceiptDesignTest, ThePreviewIsSeventyTwoMillimetresWhateverThePaper)
{
    // The narrower paper is stored before the page opens, so the page has it available from the
    // start and the preview must still come out 72 mm wide.
    services->db->setMeta(PrintSettings::kMetaKey, Json::parse(QByteArray(R"({"paper":"mm58"})")));
    ReceiptDesignPage *page = open();
    PdfPreview *preview = page->designer()->preview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->documentsShown() > 0 && preview->pageCount() > 0; }, 10000));
    EXPECT_NEAR(PdfTools::pageSizes(preview->document()).value(0).width(), Pdf::mm(72), 0.5);
    EXPECT_LE(preview->pageSize(0).width(), PdfPreview::kMaxPageWidth);
    const int shown = preview->documentsShown();
    flip(page->designer(), "customer");
    // One switch must produce exactly one new document, and without any advance of the clock.
    EXPECT_EQ(preview->documentsShown(), shown + 1);
    EXPECT_FALSE(PdfTools::text(preview->document()).contains(QStringLiteral("Mohamed Ahmed")));
}

} // namespace
