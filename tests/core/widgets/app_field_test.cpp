/*
 * Exercises AppField in a test window: number tidying, input filtering, direction, line count,
 * validation notes and callbacks. Each test builds a field from Params through add, types into it
 * with simulated keys, and reads back what it holds and shows. A plain QLineEdit shares the layout
 * so that focus has somewhere to go, because tidying happens when the field is left.
 */
#include "core/theme/app_style.h"
#include "core/widgets/app_field.h"
#include "core/widgets/context.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class AppFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window();
        // A layout constructed with a widget installs itself on that widget and is owned by it, so
        // the pointer need not be kept.
        new QVBoxLayout(window.get());
        other = new QLineEdit(window.get());
        window->layout()->addWidget(other);
    }
    void TearDown() override
    {
        // The window goes first and takes its child fields along, so settle runs with the widgets
        // already gone.
        window.reset();
        TestUi::settle();
    }

    // The window owns the field; the returned pointer is only borrowed. Events are processed
    // before returning so that the field is shown and laid out before a test gives it focus.
    AppField *add(AppField::Params params)
    {
        auto *field = new AppField(std::move(params), window.get());
        window->layout()->addWidget(field);
        field->show();
        QApplication::processEvents();
        return field;
    }

    // Types into the field, then moves the focus elsewhere.
    static void typeAndLeave(AppField *field, QWidget *elsewhere, const QString &text)
    {
        // The field must really hold the focus first, or moving it elsewhere would not count as
        // leaving the field.
        field->lineEdit()->setFocus();
        QApplication::processEvents();
        TestUi::typeText(field->lineEdit(), text);
        elsewhere->setFocus();
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    QLineEdit *other = nullptr;
};

TEST_F(AppFieldTest, NumbersAreTidiedOnLeavingOnlyWithDecimals)
{
    struct Case
    {
        const char *name;
        bool decimal;
        int decimals;
        const char *typed;
        const char *left;
    };
    // Tidying needs both decimal switched on and at least one decimal place. "007.250" then
    // becomes "7.25", while "007" keeps its zeros in the last two rows, where it may be a code and
    // not an amount.
    const Case cases[] = {
        {"whole number with 2 decimals", true, 2, "12.0", "12"},
        {"trailing zero dropped", true, 2, "12.50", "12.5"},
        {"lone point cleared", true, 2, ".", ""},
        {"leading zeros with 3 decimals", true, 3, "007.250", "7.25"},
        {"decimal off keeps the text", false, 2, "007", "007"},
        {"zero decimals keeps the text", true, 0, "007", "007"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppField *field = add({.label = QStringLiteral("Price"), .number = true, .decimal = c.decimal, .decimals = c.decimals});
        typeAndLeave(field, other, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.left));
        // Rewriting the text must not leave it selected, or the next key typed there would replace
        // it.
        EXPECT_FALSE(field->lineEdit()->hasSelectedText());
        // Deleting the field also takes it out of the layout, so each row starts with only the
        // other editor in the window.
        delete field;
    }
}

TEST_F(AppFieldTest, NumberFieldsFilterInputAndReadLeftToRightInArabic)
{
    applyLanguage(window.get(), TestUi::egyptian());
    AppField *field = add({.label = QStringLiteral("الكمية"), .number = true, .decimals = 2});
    field->lineEdit()->setFocus();
    TestUi::typeText(field->lineEdit(), QStringLiteral("١٢ab.345"));
    // Arabic-Indic digits become Latin; letters and a third decimal are refused.
    EXPECT_EQ(field->text(), QStringLiteral("12.34"));
    // Only the editor is turned left to right; the field around it still follows the Arabic
    // window. The plain text field below shows that the exception is for numbers.
    EXPECT_EQ(field->lineEdit()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(field->layoutDirection(), Qt::RightToLeft);

    AppField *plain = add({.label = QStringLiteral("الاسم")});
    EXPECT_EQ(plain->lineEdit()->layoutDirection(), Qt::RightToLeft);
}

TEST_F(AppFieldTest, ObscureIsAlwaysOneLine)
{
    // Obscure wins over maxLines because password echo is a feature of QLineEdit, which has a
    // single line.
    AppField *secret = add({.label = QStringLiteral("Password"), .obscure = true, .maxLines = 3});
    ASSERT_TRUE(secret->lineEdit());
    EXPECT_EQ(secret->lines(), 1);
    EXPECT_EQ(secret->lineEdit()->echoMode(), QLineEdit::Password);

    AppField *notes = add({.label = QStringLiteral("Notes"), .maxLines = 3});
    // A field of several lines has no line edit, so callers must expect null here and use
    // textEdit() instead.
    EXPECT_EQ(notes->lineEdit(), nullptr);
    ASSERT_TRUE(notes->textEdit());
    EXPECT_EQ(notes->lines(), 3);
}

TEST_F(AppFieldTest, ValidationShowsTheErrorInPlaceOfTheHelper)
{
    QString changed;
    AppField *field = add({.label = QStringLiteral("Name"),
                           .validator = [](const QString &text) -> std::optional<QString> {
                               // Trimming makes a text of spaces count as empty. The lambda spells
                               // out its return type because its two returns, a QString and
                               // std::nullopt, would not deduce to one type.
                               if (text.trimmed().isEmpty())
                                   return QStringLiteral("Required");
                               return std::nullopt;
                           },
                           .onChanged = [&changed](const QString &text) { changed = text; },
                           .helper = QStringLiteral("As printed on receipts")});
    auto noteTexts = [field] {
        QStringList texts;
        // findChildren returns hidden labels too, so visibility is checked to collect only the
        // notes a user would see.
        for (QLabel *label : field->findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        return texts;
    };
    EXPECT_TRUE(noteTexts().contains(QStringLiteral("As printed on receipts")));
    EXPECT_FALSE(field->validate());
    EXPECT_TRUE(noteTexts().contains(QStringLiteral("Required")));
    EXPECT_FALSE(noteTexts().contains(QStringLiteral("As printed on receipts")));
    // The error state is also a dynamic property on the editor. It has to return to false when the
    // text passes, as checked further down; an unset property reads as false too.
    EXPECT_TRUE(field->editor()->property(AppStyle::errorProperty).toBool());

    field->lineEdit()->setFocus();
    TestUi::typeText(field->lineEdit(), QStringLiteral("Nile"));
    EXPECT_EQ(changed, QStringLiteral("Nile"));
    EXPECT_TRUE(field->validate());
    EXPECT_FALSE(field->editor()->property(AppStyle::errorProperty).toBool());
    EXPECT_TRUE(noteTexts().contains(QStringLiteral("As printed on receipts")));
}

TEST_F(AppFieldTest, SubmitAndSuffixReachTheCaller)
{
    QString submitted;
    int cleared = 0;
    AppField *field = add({.label = QStringLiteral("Search"),
                           .suffix = AppField::Suffix{u'x', [&cleared] { ++cleared; }, QStringLiteral("Clear")},
                           .onSubmitted = [&submitted](const QString &text) { submitted = text; }});
    field->lineEdit()->setFocus();
    TestUi::typeText(field->lineEdit(), QStringLiteral("tea"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringLiteral("tea"));
    ASSERT_FALSE(field->lineEdit()->actions().isEmpty());
    // The suffix is found by position, as the last action of the line edit. An action added after
    // it would be triggered here instead.
    field->lineEdit()->actions().last()->trigger();
    EXPECT_EQ(cleared, 1);
}

} // namespace
