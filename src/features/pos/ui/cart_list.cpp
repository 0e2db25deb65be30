#include "features/pos/ui/cart_list.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/fit_label.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/texts.h"
#include "features/pos/ui/line_editor.h"
#include "features/pos/ui/stock_pill.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kGreen = AppColors::argb(0xFF16A34A);
constexpr int kTotalWidth = 72;

// Runs `tap` on a click of the label.
class TapLabel final : public QLabel
{
public:
    TapLabel(const QString &text, std::function<void()> tap, QWidget *parent)
        : QLabel(text, parent), m_tap(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tap)
            m_tap();
    }

private:
    std::function<void()> m_tap;
};

// One line of the cart; a tap outside its controls opens the editor.
class CartRow final : public QWidget
{
public:
    CartRow(std::function<void()> tap, QWidget *parent) : QWidget(parent), m_tap(std::move(tap))
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (underMouse()) {
            QPainter p(this);
            p.fillRect(rect(), AppColors::withOpacity(AppColors::line, 0.7));
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tap)
            m_tap();
    }

private:
    std::function<void()> m_tap;
};

QLabel *smallLabel(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppText::font(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void stepButton(QToolButton *button, char16_t glyph)
{
    button->setIcon(AppIcons::icon(glyph, AppColors::slate));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(26, 26);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(AppColors::css(AppColors::line), AppColors::css(AppColors::border)));
}

} // namespace

QtyStepper::QtyStepper(const CartLine &line, std::function<void(double)> onChanged, std::function<void()> onTap,
                       QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    const double step = line.product().isWeighted() ? CartCubit::kWeighedStep : 1;
    const double quantity = line.quantity();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_minus = new QToolButton(this);
    stepButton(m_minus, AppIcons::remove);
    connect(m_minus, &QToolButton::clicked, this, [onChanged, quantity, step] { onChanged(quantity - step); });
    m_figure = new FitLabel(Fmt::qty(quantity), this);
    m_figure->setFont(AppText::font(15, 700));
    m_figure->setFixedSize(44, 28);
    m_figure->setCursor(Qt::PointingHandCursor);
    m_figure->installEventFilter(this);
    m_plus = new QToolButton(this);
    stepButton(m_plus, AppIcons::add);
    connect(m_plus, &QToolButton::clicked, this, [onChanged, quantity, step] { onChanged(quantity + step); });
    row->addWidget(m_minus);
    row->addWidget(m_figure);
    row->addWidget(m_plus);
}

bool QtyStepper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_figure && event->type() == QEvent::MouseButtonRelease) {
        if (m_onTap)
            m_onTap();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

CartList::CartList(CartCubit &cart, QWidget *parent) : QWidget(parent), m_cart(cart)
{
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_empty = new EmptyState({.icon = AppIcons::shoppingBasket, .title = QString(), .message = QString()}, this);
    stack->addWidget(m_empty);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 4, 0, 4);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    stack->addWidget(m_scroll);
    watch(&m_cart, this, [this] { render(); });
}

QList<QWidget *> CartList::rows() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &row : m_rows)
        if (row)
            out << row;
    return out;
}

void CartList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        render();
}

void CartList::render()
{
    const PosTexts t(l10nOf(this));
    m_empty->setTitle(t.cartEmptyTitle());
    m_empty->setMessage(t.cartEmptyMessage());
    // A row may be the one whose button is being handled: it goes once that is over.
    for (QList<QPointer<QWidget>> *list : {&m_rows, &m_dividers}) {
        for (const QPointer<QWidget> &row : std::as_const(*list)) {
            if (row) {
                row->hide();
                m_column->removeWidget(row);
                row->deleteLater();
            }
        }
        list->clear();
    }

    const QList<CartLine> &lines = m_cart.state().lines();
    auto *stack = static_cast<QStackedLayout *>(layout());
    stack->setCurrentWidget(lines.isEmpty() ? static_cast<QWidget *>(m_empty) : m_scroll);
    const bool purchase = m_cart.purchase();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const CartLine &line = lines[index];
        auto *row = new CartRow([this, index] { edit(index, false); }, m_content);
        auto *box = new QHBoxLayout(row);
        box->setContentsMargins(12, 8, 12, 8);
        box->setSpacing(8);

        auto *details = new QVBoxLayout;
        details->setSpacing(2);
        auto *name = new ElidedLabel(line.product().displayName(), row);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(AppText::font(14, 600));
        details->addWidget(name);
        auto *price = new TapLabel(Fmt::money(line.unitPrice()) + QStringLiteral(" × ") + Fmt::qty(line.quantity()),
                                   [this, index] { edit(index, true); }, row);
        price->setObjectName(QStringLiteral("price"));
        price->setFont(AppText::font(12));
        QPalette grey = price->palette();
        grey.setColor(QPalette::WindowText, AppColors::muted);
        price->setPalette(grey);
        details->addWidget(price, 0, Qt::AlignLeading);
        if (line.discount() > 0) {
            QLabel *discount = smallLabel(t.cartDiscount(Fmt::money(line.discount())), kGreen, row);
            discount->setObjectName(QStringLiteral("discount"));
            details->addWidget(discount);
        }
        if (!purchase) {
            const double shortBy = line.shortBy(m_cart.warehouseId());
            if (shortBy > 0) {
                details->addSpacing(3);
                auto *pill = new StockPillView(stockPill(l10nOf(this), line.quantity() - shortBy, line.quantity()), row);
                pill->setObjectName(QStringLiteral("pill"));
                details->addWidget(pill, 0, Qt::AlignLeading);
            }
        }
        if (line.needsSerials()) {
            QLabel *serials = smallLabel(t.serialsHint(QString::number(qint64(std::round(line.quantity())))), AppColors::red, row);
            serials->setObjectName(QStringLiteral("serials"));
            details->addWidget(serials);
        }
        box->addLayout(details, 1);

        auto *stepper = new QtyStepper(
            line, [this, index](double quantity) { m_cart.setQuantity(index, quantity); },
            [this, index] { edit(index, false); }, row);
        stepper->setObjectName(QStringLiteral("stepper"));
        box->addWidget(stepper);

        auto *total = new QLabel(Fmt::money(line.total()), row);
        total->setObjectName(QStringLiteral("total"));
        QFont totalFont = AppText::font(14, 700);
        total->setFont(totalFont);
        total->setFixedWidth(kTotalWidth);
        total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        box->addWidget(total);

        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("delete"));
        AppButtons::icon(remove);
        remove->setIcon(AppIcons::icon(AppIcons::close, AppColors::slate));
        remove->setIconSize(QSize(18, 18));
        remove->setToolTip(t.cartDelete());
        remove->setFocusPolicy(Qt::NoFocus);
        connect(remove, &QToolButton::clicked, this, [this, index] { removeWithUndo(index); });
        box->addWidget(remove);

        const int at = m_column->count() - 1; // before the stretch
        if (index > 0) {
            auto *inset = new QWidget(m_content);
            inset->setFixedHeight(1);
            auto *insetRow = new QHBoxLayout(inset);
            insetRow->setContentsMargins(12, 0, 12, 0);
            auto *divider = new QWidget(inset);
            divider->setAutoFillBackground(true);
            QPalette palette = divider->palette();
            palette.setColor(QPalette::Window, AppColors::border);
            divider->setPalette(palette);
            insetRow->addWidget(divider);
            m_column->insertWidget(at, inset);
            m_dividers << inset;
        }
        m_column->insertWidget(m_column->count() - 1, row);
        m_rows << row;
    }
}

void CartList::edit(qsizetype index, bool focusPrice)
{
    if (index < 0 || index >= m_cart.state().lines().size())
        return;
    const CartLine line = m_cart.state().lines()[index];
    if (onEdit) {
        onEdit(index, line, focusPrice);
        return;
    }
    editLine(this, m_cart, index, line, focusPrice);
}

void CartList::removeWithUndo(qsizetype index)
{
    if (index < 0 || index >= m_cart.state().lines().size())
        return;
    const CartState kept = m_cart.state();
    const QString name = kept.lines()[index].product().displayName();
    m_cart.remove(index);
    const PosTexts t(l10nOf(this));
    QPointer<CartCubit> cart(&m_cart);
    toast(this, t.cartRemoved(name), {ToastAction(t.cartUndo(), [cart, kept] {
                                           if (cart)
                                               cart->undoTo(kept);
                                       },
                                                  AppIcons::undo)});
}
