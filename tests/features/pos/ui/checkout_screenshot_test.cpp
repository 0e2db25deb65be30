// Saves the checkout column and the contact picker under build/screenshots/checkout in English
// and Arabic, at the small and the large window size, for a reviewer to hold against their
// intended look; each is inspected as the screen inspection checks a screen.
#include "checkout_fixture.h"

#include "core/storage/local_db.h"
#include "core/widgets/app_field.h"
#include "features/contacts/ui/contact_picker.h"
#include "features/pos/ui/summary_payment.h"
#include "support/screen_inspection.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Walks one window through the states worth a picture and saves each under a name and the current
// tag. Type, choose and save settle the window before they return or grab it, so no picture shows
// a half-applied change.
class CheckoutScreens : public CheckoutTest
{
protected:
    // Writes name_tag.png, so m_tag must be set first and a repeated pair would overwrite the
    // earlier picture. The same window is then inspected under the same name. A failed write is
    // reported without ending the run, so the remaining pictures are still made.
    void save(const QString &name)
    {
        settle();
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/checkout");
        QDir().mkpath(dir);
        const QString file = QStringLiteral("%1/%2_%3.png").arg(dir, name, m_tag);
        EXPECT_TRUE(window->grab().toImage().save(file)) << file.toStdString();
        known.expectClean(window.get(), name + u'_' + m_tag);
    }
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        TestUi::typeText(edit, text);
        settle();
    }
    void choose(int row, const char *method)
    {
        QComboBox *box = panel->payment()->methodBox(row);
        box->setCurrentIndex(box->findData(QString::fromLatin1(method)));
        // Stands for the user's pick, since setCurrentIndex() alone does not emit activated.
        Q_EMIT box->activated(box->currentIndex());
        settle();
    }
    QString m_tag;
    ScreenInspection::KnownFindings known;
};

TEST_F(CheckoutScreens, PanelAndPicker)
{
    signIn({}, R"({"cash_rounding":"0.5"})");
    // The contacts are only there for the picker pictures: one is a customer, one is listed on
    // both sides with a negative balance, and one has an Arabic name to show among Latin ones.
    db->putRow(LocalDb::contacts, Json::parseObject(QByteArray(
        R"({"id":1,"type":"customer","name":"Mona Adel","phone":"01011112222","balance":150})")));
    db->putRow(LocalDb::contacts, Json::parseObject(QByteArray(
        R"({"id":2,"type":"both","name":"Delta Trading","phone":"01299998888","balance":-80})")));
    db->putRow(LocalDb::contacts, Json::parseObject(QByteArray(
        R"({"id":3,"type":"customer","name":"سارة أحمد","phone":"01122223333","balance":0})")));
    struct Language
    {
        const char *suffix;
        QLocale locale;
    };
    for (const Language &language : {Language{"en", TestUi::english()}, Language{"ar", TestUi::egyptian()}}) {
        // Two languages at two sizes give four rounds of six pictures.
        for (const QSize size : {QSize(1024, 768), QSize(1440, 900)}) {
            m_tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(language.suffix)).arg(size.width());
            SCOPED_TRACE(m_tag.toStdString());
            open(false, language.locale, size);
            EXPECT_EQ(panel->width(), SummaryPanel::columnWidth(size.width()));

            // Cash with the banknote chips and rounding.
            add(38.5);
            add(95);
            add(24.7);
            // The three items come to 158.20, which the 0.5 step brings down to 158.00 in cash, so
            // the rounding line has something to show.
            save(QStringLiteral("cash_chips"));

            // Two rows, the second asking for a reference.
            type(panel->payment()->amountField(0)->lineEdit(), QStringLiteral("100"));
            panel->payment()->addButton()->click();
            settle();
            choose(1, "instapay");
            // 100 in cash and 58.20 by instapay cover the 158.20 exactly. The reference is left
            // empty, as the sale is not finished here.
            type(panel->payment()->amountField(1)->lineEdit(), QStringLiteral("58.2"));
            save(QStringLiteral("two_rows_reference"));

            // Card typed above the bill is cut to it.
            cart->clear();
            settle();
            add(300);
            panel->payment()->setMethod(QStringLiteral("card"));
            type(panel->payment()->amountField(0)->lineEdit(), QStringLiteral("500"));
            save(QStringLiteral("card_cut_to_bill"));

            // A named customer with a balance: the rest goes on the account.
            cart->clear();
            settle();
            panel->payment()->setMethod(QStringLiteral("cash"));
            add(150);
            cart->setContact(json::object{{"id", 1}, {"type", "customer"}, {"name", "Mona Adel"}, {"balance", 150}});
            cart->setDiscount(10);
            settle();
            // 150 less the discount of 10 is 140, so paying 100 leaves 40 for the account.
            type(panel->payment()->amountField(0)->lineEdit(), QStringLiteral("100"));
            save(QStringLiteral("credit_rest"));

            auto picking = pickContact(panel, QStringLiteral("customer"));
            settle();
            save(QStringLiteral("picker"));
            top()->dismiss();
            settle();
            // Lets the pending call end before the next picker opens and before the window it was
            // given is destroyed.
            QCoro::waitFor(picking);

            auto supplier = pickContact(panel, QStringLiteral("supplier"));
            settle();
            save(QStringLiteral("picker_supplier"));
            top()->dismiss();
            settle();
            QCoro::waitFor(supplier);

            // The next open() replaces the cart and the services, so the window built on them has
            // to go first.
            window.reset();
            TestUi::settle();
        }
    }
    // The supplier side.
    m_tag = QStringLiteral("en_1024");
    open(true);
    add(45);
    add(12);
    save(QStringLiteral("purchase"));
}

} // namespace
