/*
 * Builds the product form's sections and the variant matrix editor as live widgets in a test
 * window and checks what they show, write and report. The helpers `show` and `editorOver` hand
 * each widget the address of, or a reference to, plain data that the test keeps, so a click or key
 * press can be checked in that data rather than in the widget. Both helpers also count the
 * widget's change callbacks. Widgets are looked up by English label or object name, which ties the
 * tests to the English window, and event processing is settled before a rebuilt widget is looked
 * up.
 */
#include "core/widgets/app_field.h"
#include "core/widgets/segmented_choice.h"
#include "features/products/data/product_form_data.h"
#include "features/products/ui/form/product_form_sections.h"
#include "features/products/ui/form/variant_matrix_editor.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

Product sectionsProduct(const char *jsonText)
{
    return Product(Json::parseObject(QByteArray(jsonText)));
}

// The sections over a form in an English window, with what the page would hand them.
struct Shown
{
    // Owns the whole widget tree. The layout makes the sections a child of this window, so
    // `sections` is a plain pointer that must not be deleted on its own.
    std::unique_ptr<QWidget> window;
    ProductFormSections *sections = nullptr;
    // Counts calls of `onChanged`. It runs on over the life of one `Shown`, so a test compares it
    // with the running total, not with the last step.
    int changes = 0;

    bool hasField(const char *label) const { return sections->field(QString::fromUtf8(label)) != nullptr; }
    bool hasToggle(const char *label) const
    {
        // Searches by object name, not by visible text. A check box is found here because its
        // object name equals its English label.
        return sections->findChild<QCheckBox *>(QString::fromUtf8(label)) != nullptr;
    }
};

// The sections receive the address of `data`, not a copy, so the caller's own object shows what a
// click writes. Type, matrix colours and other values that shape the form have to be set before
// this call, because the sections are built from them here.
std::unique_ptr<Shown> show(ProductFormData &data, const char *profile, bool isNew, bool canViewCost, bool matrix = false)
{
    // Static because the sections are given the addresses of these two and go on living after the
    // function returns. `cells` is therefore shared by every form that `show` builds.
    static QList<json::object> none;
    static QHash<QString, QString> cells;
    auto shown = std::make_unique<Shown>();
    shown->window = TestUi::window(TestUi::english(), {1280, 900});
    // The callback captures the address of the heap object. That address stays the same when the
    // `unique_ptr` is returned, whereas a reference to the local `shown` would dangle.
    Shown *raw = shown.get();
    shown->sections = new ProductFormSections({.data = &data,
                                               .isNew = isNew,
                                               .categories = &none,
                                               .brands = &none,
                                               .units = &none,
                                               .onChanged = [raw] { ++raw->changes; },
                                               .matrix = matrix,
                                               .cellTexts = &cells,
                                               .profile = StoreProfile::of(QString::fromLatin1(profile)),
                                               .canViewCost = canViewCost});
    auto *layout = new QVBoxLayout(shown->window.get());
    layout->addWidget(shown->sections);
    shown->window->show();
    TestUi::settle();
    return shown;
}

// Empty when the form offers no choice of type at all, which is how the new clothing product is
// described with `{}` in the cases.
QStringList segmentValues(const ProductFormSections &sections)
{
    QStringList values;
    if (sections.typeChoice())
        for (const SegmentedChoice::Segment &segment : sections.typeChoice()->segments())
            values.append(segment.value);
    return values;
}

} // namespace

TEST(ProductFormSections, WhatShowsFollowsProfileRightsAgeAndType)
{
    // The flags are the expected result. `size` stands for both the Size and the Color field, and
    // `stockCard` for both "Alert me at" and "Track stock", so those pairs have to appear and
    // vanish together.
    struct Case
    {
        const char *name;
        const char *profile;
        bool canViewCost;
        const char *product; // none: a new product
        QStringList segments;
        bool cost, size, stockCard, opening, expiry, serials;
    };
    // What a loaded product already holds can widen what the profile shows. A new clothing product
    // has no type choice, but a weighed one gets standard and weighted; a grocery product with a
    // stored size gets the size fields. The opening quantity is expected for the new products and
    // for none of the loaded ones.
    const QList<Case> cases = {
        {"general store, new", "retail", true, nullptr, {"standard", "weighted", "service"}, true, false, true, true, false, false},
        {"clothing, new, no cost right", "clothing", false, nullptr, {}, false, true, true, true, false, false},
        {"clothing, a weighed product", "clothing", true, R"({"id":1,"type":"weighted"})", {"standard", "weighted"}, true, true,
         true, false, false, false},
        {"general store, a service", "retail", true, R"({"id":1,"type":"service"})", {"standard", "weighted", "service"}, true,
         false, false, false, false, false},
        {"phones, existing without serials", "electronics", true, R"({"id":1})", {"standard", "service"}, true, false, true,
         false, false, true},
        {"bookstore, existing with serials on", "bookstore", true, R"({"id":1,"track_serials":true})", {"standard", "service"},
         true, false, true, false, false, true},
        {"grocery, existing with a size", "grocery", true, R"({"id":1,"specs":{"size":"1 kg"}})", {"standard", "weighted"}, true,
         true, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // `loaded` is a named variable because the form data is given a pointer to the product
        // inside it. Its absence also decides `isNew` below, so the two cannot disagree.
        const std::optional<Product> loaded = c.product ? std::optional(sectionsProduct(c.product)) : std::nullopt;
        ProductFormData data(loaded ? &*loaded : nullptr, std::nullopt);
        const auto shown = show(data, c.profile, !loaded, c.canViewCost);
        EXPECT_EQ(segmentValues(*shown->sections), c.segments);
        EXPECT_EQ(shown->hasField("Cost price"), c.cost);
        EXPECT_EQ(shown->hasField("Size"), c.size);
        EXPECT_EQ(shown->hasField("Color"), c.size);
        EXPECT_EQ(shown->hasField("Alert me at"), c.stockCard);
        EXPECT_EQ(shown->hasToggle("Track stock"), c.stockCard);
        EXPECT_EQ(shown->hasField("Quantity on hand now"), c.opening);
        EXPECT_EQ(shown->hasToggle("Has expiry date"), c.expiry);
        EXPECT_EQ(shown->hasToggle("Has serial numbers"), c.serials);
        EXPECT_TRUE(shown->hasToggle("Active"));
    }
}

TEST(ProductFormSections, WeighedGoodsExplainTheCodeAndAVariantShowsSizeAndColour)
{
    ProductFormData weighed(nullptr, std::nullopt);
    weighed.type = QStringLiteral("weighted");
    auto shown = show(weighed, "grocery", true, true);
    bool scaleLine = false;
    for (const QLabel *label : shown->sections->findChildren<QLabel *>())
        scaleLine = scaleLine || label->text() == "Same code as on the scale";
    EXPECT_TRUE(scaleLine);

    // A second argument, here 40, makes this a variant form. Size then appears in a grocery
    // although no size is stored.
    ProductFormData variant(nullptr, 40);
    shown = show(variant, "grocery", true, true);
    EXPECT_TRUE(shown->hasField("Size"));
    // A form with the matrix editor never shows them, nor the opening quantity once a colour is chosen.
    ProductFormData grid(nullptr, std::nullopt);
    grid.matrix.colors = {QStringLiteral("Red")};
    shown = show(grid, "clothing", true, true, true);
    EXPECT_FALSE(shown->hasField("Size"));
    EXPECT_FALSE(shown->hasField("Quantity on hand now"));
}

TEST(ProductFormSections, ChecksRunOnSaveOnly)
{
    ProductFormData data(nullptr, std::nullopt);
    auto shown = show(data, "retail", true, true);
    struct Case
    {
        const char *discount;
        bool passes;
    };
    // Both required fields are filled, so the discount alone decides whether each case passes.
    data.name = QStringLiteral("Tea");
    data.sellPrice = QStringLiteral("5");
    // The upper bound is inclusive: 100 passes and 100.5 does not. Blank passes too, so the
    // discount is optional.
    for (const Case c : {Case{"100", true}, Case{"100.5", false}, Case{"", true}, Case{"99.99", true}}) {
        ProductFormData fresh = data;
        fresh.maxDiscountPercent = QString::fromLatin1(c.discount);
        shown = show(fresh, "retail", true, true);
        EXPECT_EQ(shown->sections->validate(), c.passes) << c.discount;
        if (!c.passes) {
            EXPECT_EQ(shown->sections->field("Max discount %")->errorText(), std::optional<QString>("Enter a valid number"));
        }
    }
    // A single `validate()` has to mark both fields, which means it may not stop at the first one
    // that fails.
    ProductFormData empty(nullptr, std::nullopt);
    shown = show(empty, "retail", true, true);
    EXPECT_FALSE(shown->sections->validate());
    EXPECT_EQ(shown->sections->field("Product name")->errorText(), std::optional<QString>("Required"));
    EXPECT_EQ(shown->sections->field("Selling price")->errorText(), std::optional<QString>("Required"));
}

TEST(ProductFormSections, ChoosingATypeWritesTheDataAndTellsThePage)
{
    ProductFormData data(nullptr, std::nullopt);
    auto shown = show(data, "retail", true, true);
    SegmentedChoice *type = shown->sections->typeChoice();
    // Segment 2 is the third one. The retail profile lists standard, weighted, service, so a click
    // there must write "service"; another profile would put a different type at this index.
    QTest::mouseClick(type, Qt::LeftButton, {}, type->segmentRect(2).center());
    EXPECT_EQ(data.type, "service");
    EXPECT_EQ(shown->changes, 1);
    QTest::mouseClick(shown->sections->findChild<QCheckBox *>("Show in POS favorites"), Qt::LeftButton);
    EXPECT_TRUE(data.isFavorite);
    EXPECT_EQ(shown->changes, 2);
}

namespace {

// Holds the matrix and the typed cell texts that the editor works on by reference. A test can read
// `matrix` straight after an action without asking the editor.
struct Editor
{
    std::unique_ptr<QWidget> window;
    VariantMatrixEditor *editor;
    VariantMatrix matrix;
    QHash<QString, QString> cells;
    int changes = 0;

};

std::unique_ptr<Editor> editorOver(const QLocale &locale)
{
    auto e = std::make_unique<Editor>();
    e->window = TestUi::window(locale, {1100, 800});
    Editor *raw = e.get();
    e->editor = new VariantMatrixEditor(e->matrix, e->cells, [raw] { ++raw->changes; });
    auto *layout = new QVBoxLayout(e->window.get());
    layout->addWidget(e->editor);
    e->window->show();
    TestUi::settle();
    return e;
}

} // namespace

TEST(VariantMatrixEditor, EnterAddsTrimmedNewValuesAndAlwaysClearsTheEntry)
{
    auto e = editorOver(TestUi::english());
    // The flag picks the axis in the editor's calls: true means colours, false means sizes.
    QLineEdit *entry = e->editor->entry(true);
    entry->setFocus();
    QTest::keyClicks(entry, "  red ");
    QTest::keyClick(entry, Qt::Key_Return);
    TestUi::settle();
    EXPECT_EQ(e->matrix.colors, QStringList{"red"});
    // Asked for again instead of reusing the pointer, so the test holds even if adding a value
    // rebuilds the entry. Focus must be back in it for the next value to be typed without the
    // mouse.
    entry = e->editor->entry(true);
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(entry->hasFocus());
    QTest::keyClicks(entry, "red");
    QTest::keyClick(entry, Qt::Key_Return);
    TestUi::settle();
    EXPECT_EQ(e->matrix.colors, QStringList{"red"});
    EXPECT_TRUE(e->editor->entry(true)->text().isEmpty());
    // Two presses of Enter make two reports, although the second "red" left the list as it was.
    EXPECT_EQ(e->changes, 2);
}

TEST(VariantMatrixEditor, ASuggestionHidesOnceAddedAndComesBackForWhatIsMissing)
{
    auto e = editorOver(TestUi::english());
    // Here the first flag again picks colours or sizes and the second asks for the Arabic words.
    // Entry 0 of the English sizes is the run labelled "S–XXL".
    e->editor->add(false, VariantMatrixEditor::suggestions(false, false).at(0).values);
    TestUi::settle();
    EXPECT_EQ(e->matrix.sizes, (QStringList{"S", "M", "L", "XL", "XXL"}));
    QStringList offered;
    for (const QPushButton *b : e->editor->findChildren<QPushButton *>("suggestion"))
        offered.append(b->text());
    EXPECT_FALSE(offered.contains(QString::fromUtf8("S–XXL")));

    // One missing value is enough to bring the suggestion back, even though its other four sizes
    // are still in the matrix.
    e->editor->remove(false, QStringLiteral("L"));
    TestUi::settle();
    offered.clear();
    for (const QPushButton *b : e->editor->findChildren<QPushButton *>("suggestion"))
        offered.append(b->text());
    EXPECT_TRUE(offered.contains(QString::fromUtf8("S–XXL")));
    e->editor->add(false, VariantMatrixEditor::suggestions(false, false).at(0).values);
    // Adding the run again skips the four sizes present and appends L at the end. The order is
    // that of adding, not of size.
    EXPECT_EQ(e->matrix.sizes, (QStringList{"S", "M", "XL", "XXL", "L"}));
    // The Arabic catalogue offers its own words.
    EXPECT_EQ(VariantMatrixEditor::suggestions(true, true).at(0).label, QString::fromUtf8("أسود"));
    EXPECT_EQ(VariantMatrixEditor::suggestions(false, true).at(2).values, QStringList{QString::fromUtf8("فري سايز")});
}

TEST(VariantMatrixEditor, CellsReadWholeQuantitiesAndKeepThemWhenAColourComesBack)
{
    struct Case
    {
        const char *typed;
        int quantity;
    };
    // A fraction is not cut down to a whole number: "2.5" reads as 0, not 2. A minus sign is kept,
    // so "-1" stays -1, while text and blank read as 0.
    for (const Case c : {Case{"3", 3}, Case{"2.5", 0}, Case{"-1", -1}, Case{"x", 0}, Case{"", 0}})
        EXPECT_EQ(VariantMatrixEditor::quantityOf(QString::fromLatin1(c.typed)), c.quantity) << c.typed;

    auto e = editorOver(TestUi::english());
    e->editor->add(true, {QStringLiteral("Red")});
    e->editor->add(false, {QStringLiteral("M")});
    TestUi::settle();
    QLineEdit *cell = e->editor->cellField("Red", "M");
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, "4");
    EXPECT_EQ(e->matrix.newCells(), (QList<VariantMatrix::Cell>{{"Red", "M", 4}}));
    // Removing the colour must not discard the typed 4. When Red returns, both the field's text
    // and the quantity in `newCells()` have to be there again.
    e->editor->remove(true, QStringLiteral("Red"));
    e->editor->add(true, {QStringLiteral("Red")});
    TestUi::settle();
    EXPECT_EQ(e->editor->cellField("Red", "M")->text(), "4");
    EXPECT_EQ(e->matrix.newCells(), (QList<VariantMatrix::Cell>{{"Red", "M", 4}}));
}

TEST(VariantMatrixEditor, ExistingCellsShowStockAndLockTheirColourAndSize)
{
    auto e = editorOver(TestUi::english());
    // One stored variant, Red in M, with stock in two warehouses. The stock cell shows their sum,
    // 3 + 1.5 = 4.5.
    e->matrix.load({sectionsProduct(R"({"id":5,"specs":{"color":"Red","size":"M"},"stock":{"1":3,"2":1.5}})")});
    e->editor->add(false, {QStringLiteral("L")});
    TestUi::settle();
    // A stored variant has no editable field, so the lookup gives null; Red in L is new and has
    // one.
    EXPECT_EQ(e->editor->cellField("Red", "M"), nullptr);
    EXPECT_NE(e->editor->cellField("Red", "L"), nullptr);
    const QLabel *stock = e->editor->findChild<QLabel *>("stockCell");
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->text(), "4.5");
    EXPECT_EQ(stock->toolTip(), "In stock");
    // The removal is refused because a stored variant uses Red, so the colour list stays
    // unchanged.
    e->editor->remove(true, QStringLiteral("Red"));
    EXPECT_EQ(e->matrix.colors, QStringList{"Red"});
    // One lock for Red and one for M. L, added a moment ago and used by no stored variant, has
    // none.
    EXPECT_EQ(e->editor->findChildren<QWidget *>("locked").size(), 2);
}
