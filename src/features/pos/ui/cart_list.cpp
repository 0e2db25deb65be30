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
#include <optional>
#include <vector>

namespace {

const QColor kGreen = AppColors::argb(0xFF16A34A);
constexpr int kTotalWidth = 72;
// Room above the first row and below the last.
constexpr int kListPadding = 4;
constexpr int kDividerHeight = 1;
constexpr int kDividerInset = 12;
// The rows' holder: room for some 70,000 lines, far more than any cart takes, and well within
// the coordinates a widget may have.
constexpr int kRailHeight = 1 << 22;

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

QLabel *smallLabel(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppText::font(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A minus or plus square. The light grey squares must stand out from both the white cart column
// and the grey page, so they take the outline tone rather than the hover fill, which vanishes
// against the page. Painted here rather than by a style sheet: a sheet of its own gives every
// button a style of its own to make and keep, and a long cart has two buttons a line.
class StepSquare final : public QToolButton
{
public:
    StepSquare(char16_t glyph, QWidget *parent) : QToolButton(parent), m_glyph(glyph)
    {
        setFixedSize(26, 26);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(underMouse() ? AppColors::borderHover : AppColors::border);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        const QPixmap glyph = AppIcons::pixmap(m_glyph, kGlyphSize, AppColors::slate, devicePixelRatioF());
        p.drawPixmap(QRect(QPoint((width() - kGlyphSize) / 2, (height() - kGlyphSize) / 2), QSize(kGlyphSize, kGlyphSize)),
                     glyph);
    }

private:
    static constexpr int kGlyphSize = 16;
    char16_t m_glyph;
};

// What a row shows of its line. A row whose line still reads the same is left as it is, so a
// scan into a long cart costs one new row, not a rebuilt list.
struct CartRowView
{
    QString name;
    QString price;
    std::optional<QString> discount;
    // The stock left and the quantity asked, when the line asks for more than there is.
    std::optional<std::pair<double, double>> shortStock;
    std::optional<QString> serials;
    double quantity = 0;
    double step = 1;
    QString total;

    bool operator==(const CartRowView &) const = default;
    // The same warnings, so the same widgets: only their texts differ.
    bool sameParts(const CartRowView &other) const
    {
        return discount.has_value() == other.discount.has_value()
               && shortStock.has_value() == other.shortStock.has_value()
               && serials.has_value() == other.serials.has_value();
    }
};

// Two lines that read alike in every way a row shows them, told without formatting either:
// the very same product and the same figures.
bool cartLineReadsSame(const CartLine &a, const CartLine &b)
{
    return a.product().sameAs(b.product()) && a.quantity() == b.quantity() && a.unitPrice() == b.unitPrice()
           && a.discount() == b.discount() && a.serials() == b.serials() && a.batchNo() == b.batchNo()
           && a.expiresAt() == b.expiresAt();
}

CartRowView cartRowView(const CartLine &line, const CartCubit &cart, const PosTexts &t)
{
    CartRowView view;
    view.name = line.product().displayName();
    view.price = Fmt::money(line.unitPrice()) + QStringLiteral(" × ") + Fmt::qty(line.quantity());
    if (line.discount() > 0)
        view.discount = t.cartDiscount(Fmt::money(line.discount()));
    if (!cart.purchase()) {
        const double shortBy = line.shortBy(cart.warehouseId());
        if (shortBy > 0)
            view.shortStock = std::pair(line.quantity() - shortBy, line.quantity());
    }
    if (line.needsSerials())
        view.serials = t.serialsHint(QString::number(qint64(std::round(line.quantity()))));
    view.quantity = line.quantity();
    view.step = line.product().isWeighted() ? CartCubit::kWeighedStep : 1;
    view.total = Fmt::money(line.total());
    return view;
}

// The hairline between two rows, short of the list's edges.
class CartDivider final : public QWidget
{
public:
    explicit CartDivider(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect().adjusted(kDividerInset, 0, -kDividerInset, 0), AppColors::border);
    }
};

// One line of the cart; a tap outside its controls opens the editor. Its actions ask the list
// for the row's place when they run: rows above it come and go while it stays.
class CartRow final : public QWidget
{
public:
    struct Actions
    {
        std::function<void(bool focusPrice)> edit;
        std::function<void(double quantity)> setQuantity;
        std::function<void()> remove;
    };

    CartRow(const CartLine &line, const CartRowView &view, Actions actions, QWidget *parent)
        : QWidget(parent), m_actions(std::move(actions)), m_line(line)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(12, 8, 12, 8);
        box->setSpacing(8);

        m_details = new QVBoxLayout;
        m_details->setSpacing(2);
        m_name = new ElidedLabel(view.name, this);
        m_name->setObjectName(QStringLiteral("name"));
        m_name->setFont(AppText::font(14, 600));
        m_details->addWidget(m_name);
        m_price = new TapLabel(view.price, [this] { m_actions.edit(true); }, this);
        m_price->setObjectName(QStringLiteral("price"));
        m_price->setFont(AppText::font(12));
        QPalette grey = m_price->palette();
        grey.setColor(QPalette::WindowText, AppColors::muted);
        m_price->setPalette(grey);
        m_details->addWidget(m_price, 0, Qt::AlignLeading);
        if (view.discount) {
            m_discount = smallLabel(*view.discount, kGreen, this);
            m_discount->setObjectName(QStringLiteral("discount"));
            m_details->addWidget(m_discount);
        }
        if (view.shortStock) {
            m_details->addSpacing(3);
            m_pill = new StockPillView(
                stockPill(l10nOf(parent), view.shortStock->first, view.shortStock->second), this);
            m_pill->setObjectName(QStringLiteral("pill"));
            m_details->addWidget(m_pill, 0, Qt::AlignLeading);
        }
        if (view.serials) {
            m_serials = smallLabel(*view.serials, AppColors::red, this);
            m_serials->setObjectName(QStringLiteral("serials"));
            m_details->addWidget(m_serials);
        }
        box->addLayout(m_details, 1);

        m_stepper = new QtyStepper(
            line, [this](double quantity) { m_actions.setQuantity(quantity); }, [this] { m_actions.edit(false); },
            this);
        m_stepper->setObjectName(QStringLiteral("stepper"));
        box->addWidget(m_stepper);

        m_total = new QLabel(view.total, this);
        m_total->setObjectName(QStringLiteral("total"));
        m_total->setFont(AppText::font(14, 700));
        m_total->setFixedWidth(kTotalWidth);
        m_total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        box->addWidget(m_total);

        m_remove = new QToolButton(this);
        m_remove->setObjectName(QStringLiteral("delete"));
        AppButtons::icon(m_remove);
        m_remove->setIcon(AppIcons::icon(AppIcons::close, AppColors::slate));
        m_remove->setIconSize(QSize(18, 18));
        m_remove->setToolTip(PosTexts(l10nOf(parent)).cartDelete());
        m_remove->setFocusPolicy(Qt::NoFocus);
        connect(m_remove, &QToolButton::clicked, this, [this] { m_actions.remove(); });
        box->addWidget(m_remove);
        m_view = view;
    }

    const CartRowView &view() const { return m_view; }
    // The line the row was last made or refilled for.
    const CartLine &line() const { return m_line; }
    // The row already reads as `line` does: only what it was made for changes.
    void setLine(const CartLine &line) { m_line = line; }
    void setActions(Actions actions) { m_actions = std::move(actions); }

    // Shows another line in place; the caller makes a new row when the warnings differ.
    void refill(const CartLine &line, const CartRowView &view, const AppLocalizations &l10n, bool relabel)
    {
        m_name->setText(view.name);
        m_price->setText(view.price);
        if (m_discount && view.discount)
            m_discount->setText(*view.discount);
        if (m_pill && view.shortStock)
            m_pill->setPill(stockPill(l10n, view.shortStock->first, view.shortStock->second));
        if (m_serials && view.serials)
            m_serials->setText(*view.serials);
        m_stepper->setLine(line);
        m_total->setText(view.total);
        if (relabel)
            m_remove->setToolTip(PosTexts(l10n).cartDelete());
        m_view = view;
        m_line = line;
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
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_actions.edit(false);
    }

private:
    Actions m_actions;
    CartLine m_line;
    CartRowView m_view;
    QVBoxLayout *m_details = nullptr;
    ElidedLabel *m_name = nullptr;
    QLabel *m_price = nullptr;
    QLabel *m_discount = nullptr;
    StockPillView *m_pill = nullptr;
    QLabel *m_serials = nullptr;
    QtyStepper *m_stepper = nullptr;
    QLabel *m_total = nullptr;
    QToolButton *m_remove = nullptr;
};

} // namespace

QtyStepper::QtyStepper(const CartLine &line, std::function<void(double)> onChanged, std::function<void()> onTap,
                       QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)), m_onTap(std::move(onTap))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_minus = new StepSquare(AppIcons::remove, this);
    connect(m_minus, &QToolButton::clicked, this, [this] { m_onChanged(m_quantity - m_step); });
    // The figure keeps its natural width, centred between the squares, and only shrinks once it
    // outgrows the box; a tap anywhere on the box counts.
    m_figureBox = new QWidget(this);
    m_figureBox->setFixedSize(44, 28);
    m_figureBox->setCursor(Qt::PointingHandCursor);
    m_figureBox->installEventFilter(this);
    auto *centred = new QHBoxLayout(m_figureBox);
    centred->setContentsMargins(0, 0, 0, 0);
    m_figure = new FitLabel(QString(), m_figureBox);
    m_figure->setFont(AppText::font(15, 700));
    m_figure->setMaximumWidth(44);
    m_figure->installEventFilter(this);
    centred->addWidget(m_figure, 0, Qt::AlignCenter);
    m_plus = new StepSquare(AppIcons::add, this);
    connect(m_plus, &QToolButton::clicked, this, [this] { m_onChanged(m_quantity + m_step); });
    row->addWidget(m_minus);
    row->addWidget(m_figureBox);
    row->addWidget(m_plus);
    setLine(line);
}

void QtyStepper::setLine(const CartLine &line)
{
    m_step = line.product().isWeighted() ? CartCubit::kWeighedStep : 1;
    m_quantity = line.quantity();
    m_figure->setText(Fmt::qty(m_quantity));
}

bool QtyStepper::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_figure || watched == m_figureBox) && event->type() == QEvent::MouseButtonRelease) {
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
    // The list sizes its rows itself (placeRows), so the area only scrolls them.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list shows the ground of the column that holds it: white on the till, whatever the
    // purchase screen puts under it. Left filling, the viewport and the rows' holder paint the
    // page grey over it whatever colour the holder is given.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_content = new QWidget;
    m_content->resize(0, 0);
    m_rail = new QWidget(m_content);
    m_rail->installEventFilter(this);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turns it on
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
        render(true);
}

bool CartList::eventFilter(QObject *watched, QEvent *event)
{
    // A new width, or a row whose contents now ask for another height.
    if ((watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        || (watched == m_rail && event->type() == QEvent::LayoutRequest))
        placeRows();
    return QWidget::eventFilter(watched, event);
}

void CartList::render(bool relabel)
{
    const AppLocalizations &l10n = l10nOf(this);
    const PosTexts t(l10n);
    if (relabel || !m_labelled) {
        m_labelled = true;
        m_empty->setTitle(t.cartEmptyTitle());
        m_empty->setMessage(t.cartEmptyMessage());
    }
    const QList<CartLine> &lines = m_cart.state().lines();
    // A line is formatted only when its row must be told from it: a scan into a long cart
    // formats the new line, not every line the cart holds. A row whose line is the same as
    // before reads the same, unless the warehouse its stock warning is for has changed.
    const bool sameWarehouse = m_shownWarehouse == m_cart.warehouseId();
    m_shownWarehouse = m_cart.warehouseId();
    std::vector<std::optional<CartRowView>> views(std::size_t(lines.size()));
    const auto viewAt = [&](qsizetype index) -> const CartRowView & {
        std::optional<CartRowView> &view = views[std::size_t(index)];
        if (!view)
            view = cartRowView(lines[index], m_cart, t);
        return *view;
    };
    const auto rowAt = [this](qsizetype index) { return static_cast<CartRow *>(m_rows[index].data()); };
    const auto shows = [&](qsizetype row, qsizetype index) {
        CartRow *shown = rowAt(row);
        if (sameWarehouse && cartLineReadsSame(shown->line(), lines[index]))
            return true;
        if (shown->view() != viewAt(index))
            return false;
        shown->setLine(lines[index]);
        return true;
    };

    // Lines alike at both ends keep their rows; between them rows are refilled in place, and
    // only what the count changed by is made or dropped. A new line goes on top, so a scan
    // makes one row whatever the cart holds.
    const qsizetype before = m_rows.size();
    const qsizetype after = lines.size();
    qsizetype head = 0;
    qsizetype tail = 0;
    if (!relabel) {
        while (head < before && head < after && shows(head, head))
            ++head;
        while (tail < before - head && tail < after - head && shows(before - 1 - tail, after - 1 - tail))
            ++tail;
    }
    const qsizetype reused = std::min(before, after) - head - tail;
    for (qsizetype index = head; index < head + reused; ++index) {
        if (rowAt(index)->view().sameParts(viewAt(index))) {
            rowAt(index)->refill(lines[index], viewAt(index), l10n, relabel);
        } else {
            dropRow(index);
            insertRow(index, lines[index]);
        }
    }
    for (qsizetype gone = before; gone > after; --gone)
        dropRow(head + reused);
    for (qsizetype index = head + reused; index < after - tail; ++index)
        insertRow(index, lines[index]);

    // New rows are shown and placed now, so the frame that follows a scan already has the
    // line. The first row has nothing above it to be parted from.
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        QWidget *divider = m_dividers[index];
        if (index == 0)
            divider->hide();
        else if (divider->isHidden())
            divider->show();
        if (m_rows[index]->isHidden())
            m_rows[index]->show();
    }
    placeRows();
    auto *stack = static_cast<QStackedLayout *>(layout());
    QWidget *current = lines.isEmpty() ? static_cast<QWidget *>(m_empty) : m_scroll;
    if (stack->currentWidget() != current)
        stack->setCurrentWidget(current);
}

void CartList::insertRow(qsizetype index, const CartLine &line)
{
    auto *row = new CartRow(line, cartRowView(line, m_cart, PosTexts(l10nOf(this))), {}, m_rail);
    row->setActions({.edit = [this, row](bool focusPrice) { edit(indexOfRow(row), focusPrice); },
                     .setQuantity = [this, row](double quantity) {
                         const qsizetype at = indexOfRow(row);
                         if (at >= 0)
                             m_cart.setQuantity(at, quantity);
                     },
                     .remove = [this, row] { removeWithUndo(indexOfRow(row)); }});
    auto *divider = new CartDivider(m_rail);
    m_dividers.insert(index, divider);
    m_rows.insert(index, row);
}

void CartList::dropRow(qsizetype index)
{
    // The row may be the one whose button is being handled: it goes once that is over.
    for (QList<QPointer<QWidget>> *list : {&m_rows, &m_dividers}) {
        if (QWidget *widget = list->takeAt(index)) {
            widget->hide();
            widget->deleteLater();
        }
    }
}

void CartList::placeRows()
{
    // A new line goes on top and pushes the others down. Measured from the top, every row
    // would move on each scan, and a long cart would cost a move per line; measured from the
    // bottom, the rows keep their places on the rail and the rail alone moves. Only the rows
    // above a removed or taller line move.
    const int width = m_scroll->viewport()->width();
    int fromBottom = kListPadding;
    for (qsizetype index = m_rows.size() - 1; index >= 0; --index) {
        QWidget *row = m_rows[index];
        const int height = row->sizeHint().height();
        fromBottom += height;
        const QRect place(0, kRailHeight - fromBottom, width, height);
        if (row->geometry() != place)
            row->setGeometry(place);
        if (index == 0)
            break;
        fromBottom += kDividerHeight;
        const QRect line(0, kRailHeight - fromBottom, width, kDividerHeight);
        if (m_dividers[index]->geometry() != line)
            m_dividers[index]->setGeometry(line);
    }
    const int height = m_rows.isEmpty() ? 0 : fromBottom + kListPadding;
    if (m_content->size() != QSize(width, height))
        m_content->resize(width, height);
    const QRect rail(0, height - kRailHeight, width, kRailHeight);
    if (m_rail->geometry() != rail)
        m_rail->setGeometry(rail);
}

qsizetype CartList::indexOfRow(const QWidget *row) const
{
    for (qsizetype index = 0; index < m_rows.size(); ++index)
        if (m_rows[index] == row)
            return index;
    return -1;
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
