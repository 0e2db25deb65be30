/*
 * Lays out the product form's cards over one ProductFormData. Each control starts from a member of
 * the data and keeps a pointer to it, so an edit lands in the data at once and nothing has to be
 * collected before a save. Typed edits report through onEdited; the check boxes, choosers and type
 * choice report through onChanged. Which rows and cards appear is decided once, while the
 * constructor runs, so a changed type or flag alters the layout only when a new instance is built.
 * The text() and number() helpers also register their fields in one list, which validate() and
 * field() walk.
 */
#include "features/products/ui/form/product_form_sections.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/number_input.h"
#include "core/utils/validators.h"
#include "core/widgets/app_field.h"
#include "core/widgets/context.h"
#include "core/widgets/equal_row.h"
#include "core/widgets/field_row.h"
#include "core/widgets/script_name.h"
#include "core/widgets/section_card.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/widget_column.h"
#include "features/products/data/product_form_data.h"
#include "features/products/texts.h"
#include "features/products/ui/form/lookup_dropdown.h"
#include "features/products/ui/form/variant_matrix_editor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The product picture, or an add-photo sign, in a rounded teal square that picks one.
class PictureBox final : public QToolButton
{
public:
    // Bytes that cannot be decoded leave the image null, so the box falls back to the add-photo
    // sign just as it does with no bytes.
    PictureBox(std::optional<QByteArray> bytes, QWidget *parent) : QToolButton(parent)
    {
        setFixedSize(ProductFormSections::kPicture, ProductFormSections::kPicture);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("pictureBox"));
        if (bytes)
            m_image.loadFromData(*bytes);
    }

    bool hasPicture() const { return !m_image.isNull(); }

protected:
    // Paints everything itself without calling the base class, so the button's usual frame and
    // focus mark are absent and have to be drawn here if wanted.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, AppColors::tealTrack);
        if (!m_image.isNull()) {
            // Fills the box, cut to its shape, as a cover.
            p.setClipPath(shape);
            // Expanding keeps the proportions and lets the longer side overflow. An 800x600
            // picture in the 96x96 box becomes 128x96 and is drawn from x = (96 - 128) / 2 = -16,
            // so 16 px are cut off on the left and on the right.
            const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_image);
        } else {
            // An inset of 30 on each side leaves the sign 36x36 in the middle of the 96 px box.
            AppIcons::icon(AppIcons::addAPhoto, AppColors::brand).paint(&p, rect().adjusted(30, 30, -30, -30));
        }
        // The only sign of keyboard focus. The clip set for a picture is lifted first, or it would
        // trim the outer half of the pen at the rounded corners.
        if (hasFocus()) {
            p.setClipping(false);
            p.setPen(QPen(AppColors::brand, 2));
            p.drawPath(shape);
        }
    }

private:
    QImage m_image;
};

// The cast below is unchecked: it relies on widgetColumn() giving the box a QVBoxLayout.
QWidget *column(const QList<QWidget *> &children, int spacing = 12)
{
    QWidget *box = widgetColumn(children, spacing);
    // Cards side by side take the taller one's height: the spare room goes under the fields,
    // not between them.
    static_cast<QVBoxLayout *>(box->layout())->addStretch(1);
    return box;
}

} // namespace

// `data` must be set, and `cellTexts` too when `matrix` is true, since both are dereferenced
// without a check. The data must also outlive this widget's controls, because their handlers write
// through raw pointers into it. The cards are built without a parent and get one when the layouts
// take them in.
ProductFormSections::ProductFormSections(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new EqualRow({mainCard(), priceCard()}));
    if (m_params.matrix)
        layout->addWidget(new VariantMatrixEditor(m_params.data->matrix, *m_params.cellTexts, m_params.onChanged, this));
    layout->addWidget(options());
}

void ProductFormSections::changed()
{
    if (m_params.onChanged)
        m_params.onChanged();
}

// The limit itself is allowed: "100" passes and "100.5" returns the message. Text that does not
// parse counts as 0 and passes, so an empty field is accepted.
std::optional<QString> ProductFormSections::notAbove100(const QString &text, const QString &message)
{
    return NumberInput::parse(text).value_or(0) > 100 ? std::optional(message) : std::nullopt;
}

// Compares with the label as displayed, so the caller has to pass the text in the language the
// form was built in. Only fields made by text() and number() are found, not the cells of the
// variant editor.
AppField *ProductFormSections::field(const QString &label) const
{
    for (AppField *f : m_fields)
        if (f->label() == label)
            return f;
    return nullptr;
}

bool ProductFormSections::validate()
{
    // The field's check stands left of && on purpose: with the operands swapped, the first failure
    // would short-circuit the rest and later fields would not show their messages.
    bool valid = true;
    for (AppField *f : std::as_const(m_fields))
        valid = f->validate() && valid;
    return valid;
}

// Makes a field bound to `target` and registers it for validate() and field(). `target` is
// captured as a raw pointer, so it has to be a member of the form data and not a local. With an
// empty `check` the field gets no validator, and more than one line switches the keyboard type to
// multiline.
AppField *ProductFormSections::text(const QString &label, QString *target, std::optional<QString> helper,
                                    std::function<std::optional<QString>(const QString &)> check, int lines)
{
    auto *f = new AppField({.label = label,
                            .text = *target,
                            .validator = std::move(check),
                            .onChanged = [this, target](const QString &t) {
                                *target = t;
                                if (m_params.onEdited)
                                    m_params.onEdited();
                            },
                            .maxLines = lines,
                            .helper = std::move(helper),
                            .keyboardType = lines > 1 ? std::optional(AppField::KeyboardType::multiline) : std::nullopt});
    ScriptName::set(f, label);
    m_fields.append(f);
    return f;
}

// Like text(), but for numeric input. The target remains a string holding what was typed, so a
// half-written or invalid number is kept as it is and judged only by `check`. Callers pass 2
// decimals for prices and percentages and 3 for stock quantities.
AppField *ProductFormSections::number(const QString &label, QString *target, int decimals,
                                      std::function<std::optional<QString>(const QString &)> check,
                                      std::optional<QString> helper)
{
    auto *f = new AppField({.label = label,
                            .text = *target,
                            .validator = std::move(check),
                            .onChanged = [this, target](const QString &t) {
                                *target = t;
                                if (m_params.onEdited)
                                    m_params.onEdited();
                            },
                            .number = true,
                            .helper = std::move(helper),
                            .decimals = decimals});
    ScriptName::set(f, label);
    m_fields.append(f);
    return f;
}

QWidget *ProductFormSections::toggle(const QString &label, bool *target)
{
    auto *box = new QCheckBox(label);
    ScriptName::set(box, label);
    // Set before the signal is connected, so showing the stored state does not count as a change.
    box->setChecked(*target);
    box->setFont(AppText::font(14, 500));
    connect(box, &QCheckBox::toggled, this, [this, target](bool on) {
        *target = on;
        changed();
    });
    return box;
}

QWidget *ProductFormSections::mainCard()
{
    const ProductsTexts texts(l10nOf(this));
    const Validators validators(l10nOf(this));
    ProductFormData &d = *m_params.data;
    const StoreProfile &profile = m_params.profile;

    auto *picture = new PictureBox(m_params.picture, nullptr);
    connect(picture, &QToolButton::clicked, this, [this] {
        if (m_params.pickPicture)
            m_params.pickPicture();
    });
    m_picture = picture;
    AppField *name = text(texts.productName(), &d.name, std::nullopt,
                          [validators](const QString &t) { return validators.required(t); });
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(14);
    topRow->addWidget(picture, 0, Qt::AlignTop);
    // The name stands level with the picture, not spread over its height.
    topRow->addWidget(name, 1, Qt::AlignVCenter);

    QList<QWidget *> rows{top};
    const bool weighedType = d.type == QStringLiteral("weighted");
    const bool serviceType = d.type == QStringLiteral("service");
    // The choice is left out when it would offer nothing but "standard"; m_type then stays null,
    // and so does typeChoice().
    if (profile.weighed || profile.services || d.type != QStringLiteral("standard")) {
        QList<SegmentedChoice::Segment> segments{{QStringLiteral("standard"), texts.typeByPiece()}};
        // A type the product already has is offered even if the store profile has it switched off.
        // A "weighted" product in a store without weighed goods still gets that segment, so its
        // current type can be shown as selected.
        if (profile.weighed || weighedType)
            segments.append({QStringLiteral("weighted"), texts.typeByWeight()});
        if (profile.services || serviceType)
            segments.append({QStringLiteral("service"), texts.typeService()});
        m_type = new SegmentedChoice(segments, d.type);
        connect(m_type, &SegmentedChoice::chosen, this, [this](const QString &value) {
            m_params.data->type = value;
            changed();
        });
        rows.append(m_type);
    }

    // Builds a chooser bound to one id in the data. A missing list is treated as empty, and the
    // unit chooser passes no create function, so it offers no new entry.
    const auto chooser = [this](const QString &label, std::optional<qint64> *target, const QList<json::object> *items,
                                std::function<void()> create, QString createLabel) {
        return new LookupDropdown({label, *target, items ? *items : QList<json::object>{},
                                   [this, target](std::optional<qint64> id) {
                                       *target = id;
                                       changed();
                                   },
                                   std::move(create), std::move(createLabel)},
                                  this);
    };
    rows.append(new FieldRow({chooser(texts.category(), &d.categoryId, m_params.categories, m_params.createCategory, texts.newCategory()),
                              chooser(texts.brand(), &d.brandId, m_params.brands, m_params.createBrand, texts.formNewBrand())}));
    AppField *code = text(texts.barcodeSku(), &d.code, weighedType ? texts.sameCodeAsScale() : texts.scanHere());
    rows.append(new FieldRow({chooser(texts.unit(), &d.unitId, m_params.units, {}, {}), code}));
    // Without the variant editor, size and colour are plain fields. They also appear in a store
    // that does not use them if the product is a variant or already has a value, so that value
    // stays editable; one made only of spaces does not count.
    if (!m_params.matrix
        && (profile.colorsAndSizes || d.parentId || !d.size.trimmed().isEmpty() || !d.color.trimmed().isEmpty()))
        rows.append(new FieldRow({text(texts.size(), &d.size), text(texts.color(), &d.color)}));
    return new SectionCard(std::nullopt, column(rows));
}

QWidget *ProductFormSections::priceCard()
{
    const ProductsTexts texts(l10nOf(this));
    const Validators validators(l10nOf(this));
    ProductFormData &d = *m_params.data;
    const auto required = [validators](const QString &t) { return validators.number(t); };
    const auto optional = [validators](const QString &t) { return validators.optionalNumber(t); };
    // Borrows the translated "not a number" message by running the number check on "x", which can
    // never be one; the discount field shows it for values above 100.
    const QString invalid = Validators(l10nOf(this)).number(QStringLiteral("x")).value_or(QString());

    QList<QWidget *> first{number(texts.sellingPrice(), &d.sellPrice, 2, required)};
    // Without the right to see costs the field is not created at all, so the cost price in the
    // data is neither shown nor changed here.
    if (m_params.canViewCost)
        first.append(number(texts.costPrice(), &d.costPrice, 2, optional));
    QList<QWidget *> rows{new FieldRow(first),
                          new FieldRow({number(texts.wholesalePrice(), &d.wholesalePrice, 2, optional),
                                        number(texts.minimumPrice(), &d.minPrice, 2, optional)}),
                          new FieldRow({number(texts.maxDiscount(), &d.maxDiscountPercent, 2,
                                               [invalid](const QString &t) { return notAbove100(t, invalid); },
                                               texts.noLimit()),
                                        number(texts.taxRate(), &d.taxRate, 2, optional)})};
    return new SectionCard(texts.price(), column(rows));
}

QWidget *ProductFormSections::options()
{
    const ProductsTexts texts(l10nOf(this));
    const Validators validators(l10nOf(this));
    ProductFormData &d = *m_params.data;
    const StoreProfile &profile = m_params.profile;
    const auto optional = [validators](const QString &t) { return validators.optionalNumber(t); };
    // Opening stock is asked only for a new product whose matrix is empty. This looks at the
    // matrix content and not at whether the editor is shown, so a new product with the editor open
    // but nothing in it still gets the field.
    const bool opening = m_params.isNew && d.matrix.isEmpty();

    auto *second = new SectionCard(std::nullopt, column({new FieldRow({toggle(texts.showInFavorites(), &d.isFavorite),
                                                                        toggle(texts.active(), &d.isActive)}),
                                                          text(texts.description(), &d.description, std::nullopt, {}, 3)}));
    // A service has no stock card. Its stock fields are not created, so validate() does not check
    // them, and values already in the data stay as they were.
    if (d.type == QStringLiteral("service"))
        return second;

    QList<QWidget *> levels{number(texts.alertMeAt(), &d.reorderLevel, 3, optional)};
    if (opening)
        levels.append(number(texts.onHandNow(), &d.openingStock, 3, optional));
    QList<QWidget *> stock{new FieldRow(levels), toggle(texts.trackStock(), &d.trackStock)};
    // As with the product types, a flag already set on the product keeps its check box even when
    // the store profile has the feature off, so it can still be cleared. The same holds for
    // serials below.
    if (profile.expiry || d.trackExpiry)
        stock.append(toggle(texts.hasExpiry(), &d.trackExpiry));
    if (opening && d.trackExpiry)
        stock.append(text(texts.expiryDate() + QStringLiteral(" (YYYY-MM-DD)"), &d.openingExpiresAt));
    if (profile.serials || d.trackSerials)
        stock.append(toggle(texts.hasSerials(), &d.trackSerials));
    stock.append(toggle(texts.allowBelowZero(), &d.allowNegative));
    return new EqualRow({new SectionCard(texts.stock(), column(stock)), second});
}
