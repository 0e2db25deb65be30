/*
 * Lets the user choose variants of a product group, for a sale or for a purchase. pickVariants()
 * opens a VariantDialog in an overlay and waits for the list of picks the dialog pops from its
 * route. On a sale the cells are buttons, and one click closes the dialog with a single pick; on a
 * purchase they are number fields, read together by confirm(). Variants with two axes are laid out
 * as a table, others as a flowing row of cells.
 */
#include "features/products/ui/variant_picker.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/number_input.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "features/products/texts.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Width of the table's first column, which holds the row names; the labels in it are 8 pixels
// narrower to leave a gap.
constexpr int kRowNames = 92;
constexpr int kCellHeight = 54;
// Room round a till cell for its in-cart badge, which sits over the top end corner.
constexpr int kBadgeAbove = 6;
constexpr int kBadgeBeyond = 4;
const QColor kSlate = AppColors::argb(0xFF475569);
const QColor kSoldOut = AppColors::argb(0xFFF1F5F9);

// A label of fixed width. A single line is cut with an ellipsis; with more lines the text wraps
// and the height is capped at that many lines. The tooltip keeps the full text in either case.
QLabel *boldLabel(const QString &text, int lines, int width, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(AppText::font(13, 700));
    const QFontMetrics metrics(label->font());
    label->setText(lines == 1 ? metrics.elidedText(text, Qt::ElideRight, width) : text);
    label->setWordWrap(lines > 1);
    label->setMaximumHeight(metrics.height() * lines);
    label->setFixedWidth(width);
    label->setToolTip(text);
    return label;
}

// A variant at the till: its label over what is left, grey when sold out, with the quantity
// already on the cart in a badge.
class VariantButton final : public QAbstractButton
{
public:
    VariantButton(QString label, double left, double inCart, bool soldOut, int width, QWidget *parent)
        : QAbstractButton(parent), m_label(std::move(label)), m_left(left), m_inCart(inCart), m_soldOut(soldOut)
    {
        // The widget is larger than the visible cell by the badge's room: a cell width of 88 gives
        // a widget of 92 by 60.
        setFixedSize(width + kBadgeBeyond, kCellHeight + kBadgeAbove);
        // A disabled button emits no click, so a sold out variant cannot be taken.
        setEnabled(!soldOut);
        setCursor(soldOut ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // Makes Qt repaint when the pointer enters or leaves, which the underMouse() fill depends
        // on.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The cell proper, without the badge's room: in a widget 92 wide it spans 0 to 88, or 4 to
        // 92 in a right-to-left layout, so the spare strip is always at the end side.
        const QRectF box(rtl ? kBadgeBeyond : 0, kBadgeAbove, width() - kBadgeBeyond, kCellHeight);
        QPainterPath path;
        // Half of the thicker 1.5 pen, so that the outline is drawn wholly inside the cell.
        path.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
        p.fillPath(path, m_soldOut ? kSoldOut : (underMouse() ? AppColors::line : AppColors::white));
        p.setPen(m_inCart > 0 ? QPen(AppColors::brand, 1.5) : QPen(AppColors::border, 1));
        p.drawPath(path);

        const QRectF content = box.adjusted(6, 4, -6, -4);
        QFont figureFont = AppText::font(11.5, 600);
        const int figureHeight = QFontMetrics(figureFont).height();
        if (!m_label.isEmpty()) {
            const QFont labelFont = AppText::font(13, 700);
            const QFontMetrics metrics(labelFont);
            // Label and figure are centred as one block: with line heights of 16 and 14 the label
            // starts 15 above the centre and the figure follows right below it.
            const qreal top = content.center().y() - (metrics.height() + figureHeight) / 2.0;
            p.setFont(labelFont);
            p.setPen(m_soldOut ? AppColors::faint : AppColors::text);
            p.drawText(QRectF(content.left(), top, content.width(), metrics.height()), Qt::AlignCenter,
                       metrics.elidedText(m_label, Qt::ElideRight, int(content.width())));
            p.setFont(figureFont);
            // The red depends on the quantity alone, not on m_soldOut, which is decided separately
            // by VariantChoice::soldOut().
            p.setPen(m_left > 0 ? kSlate : AppColors::red);
            p.drawText(QRectF(content.left(), top + metrics.height(), content.width(), figureHeight), Qt::AlignCenter,
                       Fmt::qty(m_left));
        } else {
            p.setFont(figureFont);
            p.setPen(m_left > 0 ? kSlate : AppColors::red);
            p.drawText(content, Qt::AlignCenter, Fmt::qty(m_left));
        }

        if (m_inCart > 0) {
            QFont badgeFont = AppText::font(10.5, 700);
            const QFontMetrics metrics(badgeFont);
            const QString text = Fmt::qty(m_inCart);
            // A short figure gets a circle of 18, matching the corner radius of 9; a longer one
            // stretches it to a pill, so text 14 wide gives 24.
            const qreal w = std::max<qreal>(18, metrics.horizontalAdvance(text) + 10);
            const qreal h = 18;
            const qreal x = rtl ? 0 : width() - w;
            const QRectF badge(x, 0, w, h);
            QPainterPath pill;
            pill.addRoundedRect(badge, 9, 9);
            p.fillPath(pill, AppColors::brand);
            p.setFont(badgeFont);
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, text);
        }
    }

private:
    QString m_label;
    double m_left;
    double m_inCart;
    bool m_soldOut;
};

} // namespace

// The arguments are taken by value because the coroutine outlives the call while the dialog is
// open. A product that is not a group is returned at once with quantity 1, without a dialog.
// Cancelling, closing without a value and failing to open all give an empty list, so the caller
// cannot tell them apart.
QCoro::Task<QList<VariantPick>> pickVariants(QWidget *context, Product product, QHash<qint64, double> inCart,
                                             std::optional<qint64> warehouseId, bool purchase)
{
    if (!product.isGroup())
        co_return QList<VariantPick>{{product, 1}};
    const int screenWidth = widthOf(context);
    const QList<Product> variants = product.variants();
    const VariantAxes axes = VariantAxes::of(variants);
    // The same calculation as in the dialog's constructor; keep the two alike, or the overlay's
    // width no longer fits the cells inside it.
    const VariantChoice::Size size = VariantChoice::sizeFor(
        !axes.isEmpty(), int(axes.isEmpty() ? variants.size() : axes.columns.size()), screenWidth);
    OverlayRoute::Options options;
    options.maxWidth = size.contentWidth + 48;
    // Keeps the minimum from exceeding the maximum: content 280 wide gives 328 for both, content
    // 400 wide gives 348 to 448.
    options.minWidth = std::min(options.maxWidth, 348);
    auto outcome = Dialogs::open(
        context,
        [context, product, purchase, inCart, warehouseId, screenWidth](OverlayRoute &route) -> QWidget * {
            // The dialog has no parent yet, so the context is passed as the widget to take the
            // language from.
            auto *dialog =
                new VariantDialog(product, purchase, inCart, warehouseId, screenWidth, &route, nullptr, context);
            // The first variant's field takes the typing on a purchase.
            if (QLineEdit *first = purchase ? dialog->fieldOf(product.variants().value(0).id()) : nullptr)
                route.setInitialFocus(first);
            return dialog;
        },
        options);
    if (!outcome)
        co_return QList<VariantPick>{};
    // The awaiter holds a bare pointer; outcome stays in this coroutine's frame and so lives until
    // the wait is over.
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    co_return Dialogs::valueAs<QList<VariantPick>>(value).value_or(QList<VariantPick>{});
}

VariantDialog::VariantDialog(const Product &product, bool purchase, QHash<qint64, double> inCart,
                             std::optional<qint64> warehouseId, int screenWidth, OverlayRoute *route, QWidget *parent,
                             const QWidget *language)
    : QWidget(parent), m_product(product), m_purchase(purchase), m_inCart(std::move(inCart)),
      m_warehouseId(warehouseId), m_variants(product.variants()), m_axes(VariantAxes::of(m_variants)), m_route(route)
{
    // Made before it is placed: the opener says which language it speaks.
    const ProductsTexts t(l10nOf(language ? language : (parent ? parent : this)));
    // Must be set before any cell is made, since cell() reads the width from it. The count is the
    // number of columns in a table, otherwise the number of variants.
    m_size = VariantChoice::sizeFor(usesGrid(), int(usesGrid() ? m_axes.columns.size() : m_variants.size()),
                                    screenWidth);
    const int cellWidth = int(m_size.cellWidth);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *hint = new QLabel(purchase ? t.variantPurchaseHint() : t.variantSaleHint(), body);
    hint->setFont(AppText::font(13));
    hint->setWordWrap(true);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, kSlate);
    hint->setPalette(palette);
    column->addWidget(hint);

    auto *cells = new QWidget;
    if (usesGrid()) {
        auto *grid = new QGridLayout(cells);
        grid->setContentsMargins(0, 0, 0, 8);
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(8);
        grid->setColumnMinimumWidth(0, kRowNames);
        for (qsizetype c = 0; c < m_axes.columns.size(); ++c) {
            // Row 0 and column 0 hold the titles, so every cell is shifted by one. The gap between
            // columns is the extra 8 here, as the grid's own horizontal spacing is 0.
            grid->setColumnMinimumWidth(int(c) + 1, cellWidth + 8);
            // The title's box is as wide as the cell, so the text is centred inside it as well: left
            // to the default it would hug the start of the column, the right edge in Arabic.
            QLabel *title = boldLabel(m_axes.columns[c], 1, cellWidth, cells);
            title->setObjectName(QStringLiteral("columnTitle"));
            title->setAlignment(Qt::AlignCenter);
            grid->addWidget(title, 0, int(c) + 1, Qt::AlignCenter);
        }
        for (qsizetype r = 0; r < m_axes.rows.size(); ++r) {
            grid->addWidget(boldLabel(m_axes.rows[r], 2, kRowNames - 8, cells), int(r) + 1, 0,
                            Qt::AlignLeading | Qt::AlignVCenter);
            for (qsizetype c = 0; c < m_axes.columns.size(); ++c) {
                const auto found = m_axes.cells.constFind(VariantAxes::key(m_axes.rows[r], m_axes.columns[c]));
                QWidget *place = nullptr;
                // Not every combination has to exist as a variant. An empty widget of the cell's
                // size holds the place, and no entry is made in m_cells or m_fields for it.
                if (found == m_axes.cells.cend()) {
                    place = new QWidget(cells);
                    place->setFixedSize(cellWidth, kCellHeight);
                } else {
                    // No label, because the row and column titles already name the variant.
                    place = cell(found.value(), QString());
                }
                grid->addWidget(place, int(r) + 1, int(c) + 1, Qt::AlignCenter);
            }
        }
        // The table scrolls sideways when the window is narrower than the sizes.
        auto *scroll = new QScrollArea(body);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(cells);
        cells->setAutoFillBackground(false); // setWidget turns it on
        scroll->setWidgetResizable(false);
        // The bar stays in sight for as long as the table is wider than the dialog, and only
        // then: over a table that fits it would be a bar with nothing to scroll.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The table lies on the dialog's white, not on a grey box of the page colour.
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The scroll area does not resize its content, so the table has to take its own size here.
        cells->adjustSize();
        const bool sideways = cells->sizeHint().width() > m_size.contentWidth;
        // A bar that will be needed gets its height added, otherwise it would cover part of the
        // last row. A table 300 high with a bar of 14 asks for 300 + 14 + 2 = 316; one 600 high
        // stops at 420 and scrolls.
        const int barRoom = sideways ? scroll->horizontalScrollBar()->sizeHint().height() : 0;
        scroll->setMinimumHeight(std::min(cells->sizeHint().height() + barRoom + 2, 420));
        column->addWidget(scroll, 1);
    } else {
        auto *flow = new FlowLayout(cells, 8, 12);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const Product &variant : m_variants)
            flow->addWidget(cell(variant, variant.optionLabel()));
        column->addWidget(cells, 1);
    }

    m_cancel = new QPushButton(t.variantCancel());
    m_cancel->setObjectName(QStringLiteral("cancel"));
    AppButtons::ghost(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_route)
            m_route->pop(QList<VariantPick>{});
    });
    QList<QWidget *> actions{m_cancel};
    // A sale has no add button, since clicking a variant already ends the dialog.
    if (purchase) {
        m_add = new QPushButton(t.variantAdd());
        m_add->setObjectName(QStringLiteral("add"));
        AppButtons::confirm(m_add);
        connect(m_add, &QPushButton::clicked, this, &VariantDialog::confirm);
        actions << m_add;
    }
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(Dialogs::alertContent(product.name(), body, actions));
}

// Makes the widget for one variant and records it in m_cells under the variant's id. Purchase
// fields also go into m_fields, which confirm(), showEvent() and the initial focus depend on; on a
// sale that map stays empty.
QWidget *VariantDialog::cell(const Product &variant, const QString &label)
{
    const int cellWidth = usesGrid() ? int(m_size.cellWidth) : 88;
    const double left = VariantChoice::left(variant, m_inCart, m_warehouseId, m_purchase);
    const double inCart = m_inCart.value(variant.id(), 0);
    QWidget *made = nullptr;
    if (!m_purchase) {
        auto *button = new VariantButton(label, left, inCart, VariantChoice::soldOut(variant, left, false), cellWidth,
                                         this);
        // The handler keeps its own copy of the variant, as the reference passed in is not
        // guaranteed to last until the click.
        connect(button, &QAbstractButton::clicked, this, [this, variant] { take(variant); });
        made = button;
    } else {
        auto *box = new QWidget(this);
        box->setFixedWidth(cellWidth);
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        if (!label.isEmpty()) {
            QLabel *name = boldLabel(label, 1, cellWidth, box);
            name->setAlignment(Qt::AlignCenter);
            stack->addWidget(name);
        }
        auto *field = new QLineEdit(box);
        field->setAlignment(Qt::AlignCenter);
        field->setPlaceholderText(QStringLiteral("0"));
        field->setValidator(new NumberInputValidator(3, false, field));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Enter in any field confirms the whole dialog, not just that field.
        connect(field, &QLineEdit::returnPressed, this, &VariantDialog::confirm);
        stack->addWidget(field);
        auto *figure = new QLabel(Fmt::qty(left), box);
        figure->setAlignment(Qt::AlignCenter);
        figure->setFont(AppText::font(11.5, 600));
        QPalette palette = figure->palette();
        palette.setColor(QPalette::WindowText, left > 0 ? kSlate : AppColors::red);
        figure->setPalette(palette);
        stack->addWidget(figure);
        m_fields.insert(variant.id(), field);
        made = box;
    }
    m_cells.insert(variant.id(), made);
    return made;
}

// Collects the text of every field, blank ones included, and leaves it to purchasePicks() to turn
// them into picks.
void VariantDialog::confirm()
{
    QHash<qint64, QString> typed;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        typed.insert(it.key(), it.value()->text());
    if (m_route)
        m_route->pop(VariantChoice::purchasePicks(m_variants, typed));
}

// Ends a sale with one unit of the variant. The list holding a copy of it is built before pop()
// runs, so the result does not depend on the button that was clicked.
void VariantDialog::take(const Product &variant)
{
    if (m_route)
        m_route->pop(QList<VariantPick>{{variant, 1}});
}

void VariantDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is set on the first show only, so showing the dialog again does not pull the cursor
    // out of the field being typed in.
    if (m_focused || !m_purchase || m_variants.isEmpty())
        return;
    m_focused = true;
    if (QLineEdit *first = m_fields.value(m_variants.first().id()))
        first->setFocus(Qt::OtherFocusReason);
}
