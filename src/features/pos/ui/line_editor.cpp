/*
 * Builds and runs the sheet that edits one cart line. editLine() works out the user's rights, then
 * shows a LineEditor that holds its own copy of the line and the texts it opened with. A field is
 * made only where the rights and the product allow it, and its pointer stays null otherwise.
 * Validation and saving both read the form through texts(), which lays the typed values over the
 * opening ones. The cart is changed only from save() and remove(), and both end by popping the
 * route, which completes the await in editLine().
 */
#include "features/pos/ui/line_editor.h"

#include "core/auth/session_cubit.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/json.h"
#include "core/widgets/app_field.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/field_row.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPriceOverride = QStringLiteral("sales.price_override");
const QString kDiscount = QStringLiteral("sales.discount");

bool tracks(const Product &product, std::string_view key)
{
    return product.value(key).isExactly(true);
}

} // namespace

// Ownership starts as false and turns true only when a scope, its session cubit and a session are
// all there, so a widget outside a signed-in scope gets no owner's rights.
LineRights lineRightsOf(const QWidget *context, bool purchase)
{
    bool owner = false;
    if (const AppScope *scope = scopeOf(context); scope && scope->sessionCubit()) {
        if (const std::optional<Session> session = scope->sessionCubit()->session())
            owner = session->isOwner();
    }
    return LineRights::of(purchase, can(context, kPriceOverride), can(context, kDiscount), owner);
}

QCoro::Task<> editLine(QWidget *context, CartCubit &cart, qsizetype index, CartLine line, bool focusPrice)
{
    // Read once, before the sheet opens: a change of user while it is up does not alter which
    // fields it has.
    const LineRights rights = lineRightsOf(context, cart.purchase());
    // Made before the await: a temporary holding the line inside a co_await expression is
    // destroyed twice by this compiler.
    QCoro::Task<std::optional<bool>> sheet =
        showAdaptiveSheet<bool>(context, [context, &cart, index, line, rights, focusPrice](OverlayRoute &route) -> QWidget * {
            auto *editor = new LineEditor(cart, index, line, rights, focusPrice, &route, nullptr, context);
            if (QLineEdit *first = editor->firstFocus()->lineEdit())
                route.setInitialFocus(first);
            return editor;
        });
    co_await std::move(sheet);
}

// m_opened is read from m_line and not from `line`, which has been moved from by then. This rests
// on m_line being declared before m_opened in the class.
LineEditor::LineEditor(CartCubit &cart, qsizetype index, CartLine line, LineRights rights, bool focusPrice,
                       OverlayRoute *route, QWidget *parent, const QWidget *language)
    : QWidget(parent), m_cart(&cart), m_index(index), m_line(std::move(line)), m_rights(rights),
      m_focusPrice(focusPrice), m_route(route), m_opened(LineEditTexts::of(m_line)),
      m_l10n(&l10nOf(language ? language : (parent ? parent : this)))
{
    const PosTexts t(*m_l10n);
    const Product &product = m_line.product();
    const bool purchase = cart.purchase();
    const bool weighed = product.isWeighted();
    // Submitting a field saves the line. The serials field is multiline and is not given this
    // handler.
    const auto submit = [this](const QString &) { save(); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto *title = new QLabel(product.displayName(), this);
    title->setFont(AppText::font(18, 700));
    title->setWordWrap(true);
    column->addWidget(title);

    // Only a discount already showing an error is checked again here: a new quantity can clear the
    // error, but typing one raises none before save() validates. The null check covers users
    // without the discount field.
    m_quantity = new AppField({.label = weighed ? t.editWeight() : t.editQuantity(),
                               .text = m_opened.quantity,
                               .onChanged = [this](const QString &) {
                                   // The discount's cap follows the quantity as it is typed.
                                   if (m_discount && m_discount->errorText())
                                       m_discount->validate();
                               },
                               .number = true,
                               .decimal = weighed,
                               .decimals = weighed ? 3 : 0,
                               .onSubmitted = submit});
    QList<QWidget *> row{m_quantity};
    if (m_rights.canPrice) {
        m_price = new AppField({.label = purchase ? t.editUnitCost() : t.editPrice(),
                                .text = m_opened.price,
                                .number = true,
                                .decimals = 2,
                                .onSubmitted = submit});
        row << m_price;
    }
    column->addWidget(new FieldRow(row, this));

    if (m_rights.canDiscount) {
        // The helper keeps naming the cap of the line as it was opened. The validator works the
        // cap out again from the current texts, so its message may name another figure.
        const QString openedCap = Fmt::money(m_line.discountCap(m_rights.unlimited));
        m_discount = new AppField({.label = t.editDiscount(),
                                   .text = m_opened.discount,
                                   .validator = [this](const QString &) -> std::optional<QString> {
                                       // The whole form is passed, not just the validator's
                                       // argument, because the cap depends on the quantity too. No
                                       // value back means the discount is within the cap.
                                       const std::optional<double> cap =
                                           LineEdit::discountOverCap(m_line, texts(), m_rights.unlimited);
                                       if (!cap)
                                           return std::nullopt;
                                       // The texts are made anew from m_l10n: `t` belongs to the
                                       // constructor and is gone when the validator runs.
                                       return PosTexts(*m_l10n).editMaxDiscount(Fmt::money(*cap));
                                   },
                                   .number = true,
                                   .helper = t.editMaxDiscount(openedCap),
                                   .decimals = 2,
                                   .onSubmitted = submit});
        column->addWidget(m_discount);
    }

    // On a sale both fields stay null, and texts() hands back the batch and expiry the line opened
    // with.
    if (purchase && product.trackExpiry()) {
        m_batch = new AppField({.label = t.editBatch(), .text = m_opened.batch, .onSubmitted = submit});
        m_expiry = new AppField({.label = t.editExpiry(),
                                 .text = m_opened.expiry,
                                 .keyboardType = AppField::KeyboardType::dateTime,
                                 .onSubmitted = submit});
        column->addWidget(new FieldRow({m_batch, m_expiry}, this));
    }

    if (tracks(product, ProductKey::trackSerials)) {
        // The number of serials in the hint comes from the opening quantity and does not follow
        // later typing.
        m_serials = new AppField({.label = t.editSerials(),
                                  .text = m_opened.serials,
                                  .maxLines = 4,
                                  .hint = t.serialsHint(QString::number(LineEdit::serialsWanted(m_opened.quantity))),
                                  .keyboardType = AppField::KeyboardType::multiline});
        column->addWidget(m_serials);
    }

    auto *actions = new QHBoxLayout;
    m_delete = new QPushButton(AppIcons::icon(AppIcons::deleteOutline, AppColors::red), t.cartDelete(), this);
    AppButtons::ghost(m_delete);
    m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(AppColors::css(AppColors::red)));
    connect(m_delete, &QPushButton::clicked, this, &LineEditor::remove);
    m_save = new QPushButton(t.editSave(), this);
    AppButtons::confirm(m_save);
    connect(m_save, &QPushButton::clicked, this, &LineEditor::save);
    actions->addWidget(m_delete);
    actions->addStretch(1);
    actions->addWidget(m_save);
    column->addLayout(actions);

    // Wholly selected, so the first key typed replaces the figure.
    if (QLineEdit *edit = firstFocus()->lineEdit())
        edit->selectAll();
}

AppField *LineEditor::firstFocus() const
{
    // Without the right to change prices there is no price field, so the quantity takes the focus
    // even when the price was asked for. The quantity field is made in every case, so the result
    // is not null.
    return m_focusPrice && m_price ? m_price : m_quantity;
}

LineEditTexts LineEditor::texts() const
{
    // Starting from the opening texts keeps a value for each field that was not made: without
    // m_price, for instance, save() passes on the price the line came with.
    LineEditTexts texts = m_opened;
    texts.quantity = m_quantity->text();
    if (m_price)
        texts.price = m_price->text();
    if (m_discount)
        texts.discount = m_discount->text();
    if (m_batch)
        texts.batch = m_batch->text();
    if (m_expiry)
        texts.expiry = m_expiry->text();
    if (m_serials)
        texts.serials = m_serials->text();
    return texts;
}

bool LineEditor::save()
{
    // A refused discount is the one case that returns false and keeps the sheet open. A vanished
    // cart still closes it and returns true.
    if (m_discount && !m_discount->validate())
        return false;
    // The till (and its cart) may have gone under the sheet: then there is nothing to change.
    if (m_cart)
        LineEdit::save(*m_cart, m_index, m_line, texts());
    close();
    return true;
}

// Nothing is validated first: a discount above the cap does not stop the line from being deleted.
void LineEditor::remove()
{
    if (m_cart)
        m_cart->remove(m_index);
    close();
}

void LineEditor::close()
{
    // The result is true after a save and after a deletion alike; editLine() does not look at it.
    if (m_route)
        m_route->pop(true);
}

void LineEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once. Without the flag, a later show would pull the focus
    // out of the field being typed in.
    if (m_focused)
        return;
    m_focused = true;
    if (QLineEdit *edit = firstFocus()->lineEdit()) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
}
