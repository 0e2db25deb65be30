#include "features/pos/ui/products_pane.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_style.h"
#include "core/theme/app_text.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kbd.h"
#include "core/widgets/key_bindings.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/texts.h"
#include "features/pos/ui/category_bar.h"
#include "features/pos/ui/category_grid.h"
#include "features/pos/ui/product_list_view.h"
#include "features/pos/ui/scroll_motion.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kFieldHeight = 44;
constexpr int kGap = 8;
// How long edits wait for a scanner's burst to end: past the 90 ms after its last key at which a
// burst without Enter completes, so its code is out of the field by then.
constexpr int kPaneBurstWaitMs = 120;

// "3*", "2.5*": a quantity for the next addition, typed before scanning.
const QRegularExpression &multiplierPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)\\*$"));
    return pattern;
}

const QRegularExpression &codePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4,}$"));
    return pattern;
}

QString plainNumber(double value)
{
    return value == std::floor(value) ? QString::number(qint64(value)) : QString::number(value, 'g', 12);
}

// The search field's frame: the outline every text field has, drawn round the icon, the field,
// the multiplier badge and the key cap.
class SearchBox final : public QWidget
{
public:
    SearchBox(QLineEdit *&edit, QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(kFieldHeight);
        setAttribute(Qt::WA_Hover);
        edit = new QLineEdit(this);
        m_edit = edit;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        FieldState state;
        state.focused = m_edit->hasFocus();
        state.hovered = underMouse();
        paintFieldBox(this, state);
    }

private:
    QLineEdit *m_edit = nullptr;
};

bool isTextInput(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget);
}

} // namespace

ProductsPane::ProductsPane(PosCatalogCubit &catalog, CartCubit &cart, QWidget *parent, ProductThumbs *thumbs)
    : QWidget(parent), m_catalog(catalog), m_cart(cart)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *box = new SearchBox(m_field, this);
    m_box = box;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(8);
    m_scanIcon = new QLabel(box);
    m_scanIcon->setPixmap(AppIcons::pixmap(AppIcons::qrScanner, 20, AppColors::muted, devicePixelRatioF()));
    row->addWidget(m_scanIcon);
    m_field->setFrame(false);
    m_field->setFont(AppText::font(15));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_field->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_badge = new QLabel(box);
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 10px; "
                                          "padding: 1px 8px; font-weight: 700; }")
                               .arg(AppColors::css(AppColors::red)));
    m_badge->setFont(AppText::font(13, 700));
    m_badge->hide();
    row->addWidget(m_badge);
    row->addWidget(new Kbd(QStringLiteral("F2"), false, box));
    column->addWidget(box);
    column->addSpacing(kGap);

    m_barRow = new QWidget(this);
    auto *barLine = new QHBoxLayout(m_barRow);
    barLine->setContentsMargins(0, 0, 0, 0);
    barLine->setSpacing(4);
    m_back = new QToolButton(m_barRow);
    AppButtons::icon(m_back);
    m_back->setFocusPolicy(Qt::NoFocus);
    connect(m_back, &QToolButton::clicked, this, [this] {
        open(std::nullopt);
        focusField();
    });
    // Level with the chips when a bar shows under them.
    barLine->addWidget(m_back, 0, Qt::AlignTop);
    m_bar = new CategoryBar(m_barRow);
    m_bar->onOpen = [this](const CatalogKey &key) {
        open(key);
        focusField();
    };
    barLine->addWidget(m_bar, 1);
    column->addWidget(m_barRow);
    column->addSpacing(kGap);

    m_stack = new QStackedWidget(this);
    m_grid = new CategoryGrid(m_cursor, m_stack);
    m_grid->onOpen = [this](const CatalogKey &key) { open(key); };
    m_list = new ProductListView(m_cursor, m_stack, thumbs);
    m_list->onPick = [this](const Product &product) { pickFromList(product); };
    m_empty = new EmptyState({.icon = AppIcons::searchOff, .title = QString()}, m_stack);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    // A press anywhere in the pane sends the typing back to the field.
    for (QWidget *area : QList<QWidget *>{m_grid->viewport(), m_list->viewport(), m_bar->viewport(), m_stack})
        area->installEventFilter(this);

    m_held = new QTimer(this);
    m_held->setSingleShot(true);
    connect(m_held, &QTimer::timeout, this, &ProductsPane::catchUp);
    connect(m_field, &QLineEdit::textEdited, this, &ProductsPane::changed);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(m_field->text()); });
    PageSearch::registerField(m_field);

    retranslate();
    m_lastInvoice = m_cart.state().lastInvoice();
    watch(&m_catalog, this, [this](const PosCatalogState &state) { render(state); });
    watch(&m_cart, this, [this] { renderCart(); });
    loadCatalog();
}

ProductsPane::~ProductsPane()
{
    PageSearch::unregisterField(m_field);
}

QCoro::Task<> ProductsPane::loadCatalog()
{
    QPointer<ProductsPane> self(this);
    try {
        co_await m_catalog.load();
    } catch (...) {
        if (self)
            showError(self, std::current_exception());
    }
}

int ProductsPane::count() const
{
    const PosCatalogState &state = m_catalog.state();
    return int(state.browsing() ? state.tiles().size() : state.items().size());
}

const QList<Product> &ProductsPane::items() const
{
    return m_catalog.state().items();
}

QWidget *ProductsPane::shownView() const
{
    return m_stack->currentWidget();
}

int ProductsPane::scanKeysNow() const
{
    return scanKeys ? scanKeys() : 0;
}

void ProductsPane::changed(const QString &text)
{
    // From the second key of a burst on, filtering the whole catalogue per digit is work thrown
    // away: the code is taken out of the field again at its end. Taking it out (an edit that
    // shortens the field) ends the wait, even while another screen's listener still gathers.
    const bool grew = text.size() > std::exchange(m_editedLength, text.size());
    if (grew && scanKeysNow() >= 2) {
        m_held->start(kPaneBurstWaitMs);
        return;
    }
    // The first key into the empty field cannot tell a scanner from a person yet. Listed at once,
    // a scan's first digit would switch the pane to thousands of products, to be thrown away and
    // the tiles drawn again at its Enter: it waits one keystroke gap, in which a scanner's second
    // key makes it a burst. A person's key alone is listed when the gap is over.
    if (grew && text.size() == 1 && scanKeysNow() == 1 && !m_held->isActive() && !m_clearHeld) {
        m_held->start(int(scanGap.count()));
        return;
    }
    if (m_held->isActive() || m_clearHeld)
        catchUp();
    else
        apply(text);
}

void ProductsPane::catchUp()
{
    m_held->stop();
    apply(std::exchange(m_clearHeld, false) ? QString() : m_field->text());
}

void ProductsPane::apply(const QString &text)
{
    QString inHand = text;
    const QRegularExpressionMatch multiplier = multiplierPattern().match(text.trimmed());
    if (multiplier.hasMatch()) {
        m_cart.setMultiplier(multiplier.captured(1).toDouble());
        inHand.clear();
    }
    if (m_field->text() != inHand)
        m_field->setText(inHand);
    m_editedLength = inHand.size();
    m_cursor.index = 0;
    m_catalog.setQuery(inHand);
    m_grid->cursorMoved();
    m_list->cursorMoved();
}

void ProductsPane::submit(const QString &text)
{
    // An Enter inside a wait (a person's quick key and Enter, a code too short for the scanner)
    // acts on what the field reads, not on the listing of the keys before it.
    if (m_held->isActive() && !m_clearHeld)
        catchUp();
    const QString trimmed = text.trimmed();
    const PosCatalogState state = m_catalog.state();
    const auto atCursor = [this](qsizetype size) { return std::clamp<qsizetype>(m_cursor.index, 0, size - 1); };
    if (!trimmed.isEmpty()) {
        if (codePattern().match(trimmed).hasMatch()) {
            if (onCode)
                onCode(trimmed);
        } else if (!state.items().isEmpty()) {
            const Product product = state.items()[atCursor(state.items().size())];
            if (onPick)
                onPick(product);
        } else if (onCode) {
            onCode(trimmed);
        }
    } else if (state.browsing()) {
        if (m_keyboardNav || m_cart.state().isEmpty()) {
            if (!state.tiles().isEmpty())
                open(state.tiles()[atCursor(state.tiles().size())].key);
        } else if (onFinish) {
            onFinish();
        }
    } else {
        if (m_keyboardNav && !state.items().isEmpty()) {
            const Product product = state.items()[atCursor(state.items().size())];
            if (onPick)
                onPick(product);
        } else if (!m_cart.state().isEmpty() && onFinish) {
            onFinish();
        }
    }
    m_keyboardNav = false;
    apply(QString());
    focusField();
}

bool ProductsPane::key(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const bool empty = m_field->text().isEmpty();
    const int code = event->key();
    if (code == Qt::Key_Escape && !empty) {
        apply(QString());
        return true;
    }
    if ((code == Qt::Key_Escape || code == Qt::Key_Backspace) && empty && m_catalog.state().category()) {
        open(std::nullopt);
        return true;
    }
    if (empty) {
        if (code == Qt::Key_Plus || event->text() == QStringLiteral("+")) {
            m_cart.nudgeLast(1);
            return true;
        }
        if (code == Qt::Key_Minus) {
            m_cart.nudgeLast(-1);
            return true;
        }
    }
    const std::optional<int> step =
        m_cursor.step(Qt::Key(code), layoutDirection() == Qt::RightToLeft, empty);
    if (step) {
        m_keyboardNav = true;
        move(*step);
        return true;
    }
    return false;
}

void ProductsPane::move(int step)
{
    const int total = count();
    if (total == 0)
        return;
    const bool browsing = m_catalog.state().browsing();
    const int extent = browsing ? kGridRowExtent : kListRowExtent;
    const int top = m_cursor.move(step, total, extent);
    QAbstractScrollArea *view = browsing ? static_cast<QAbstractScrollArea *>(m_grid) : m_list;
    browsing ? m_grid->cursorMoved() : m_list->cursorMoved();
    QScrollBar *bar = view->verticalScrollBar();
    const int visible = view->viewport()->height();
    if (top < bar->value() || top + extent > bar->value() + visible)
        glideScroll(bar, top - visible / 3, kScrollMs);
}

void ProductsPane::open(std::optional<CatalogKey> key)
{
    m_cursor.index = 0;
    m_catalog.setCategory(std::move(key));
}

void ProductsPane::pickFromList(const Product &product)
{
    const QList<Product> &listed = items();
    qsizetype at = 0;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (listed[i].id() == product.id()) {
            at = i;
            break;
        }
    }
    m_cursor.index = int(at);
    m_list->cursorMoved();
    focusField();
    if (onPick)
        onPick(product);
}

void ProductsPane::render(const PosCatalogState &state)
{
    if (state.browsing()) {
        m_barRow->hide();
        m_grid->setTiles(state.tiles());
        m_stack->setCurrentWidget(m_grid);
    } else {
        m_barRow->show();
        m_bar->setChips(state.tiles(), state.category().value_or(CatalogKey(PosCatalogState::kAll)));
        if (state.items().isEmpty()) {
            m_stack->setCurrentWidget(m_empty);
        } else {
            m_list->setProducts(state.items());
            m_stack->setCurrentWidget(m_list);
        }
    }
    renderFocus();
}

void ProductsPane::renderCart()
{
    const CartState &state = m_cart.state();
    m_list->setCart({m_cart.quantities(), m_cart.purchase(), m_cart.warehouseId()});
    const double multiplier = state.multiplier();
    m_badge->setVisible(multiplier != 1);
    m_badge->setText(QStringLiteral("× ") + plainNumber(multiplier));
    if (state.lastInvoice() != m_lastInvoice) {
        // A sale or purchase went through: the next customer starts from a clean field.
        m_lastInvoice = state.lastInvoice();
        // Emptied under a scan, the field would keep the keys still to come after the scan's
        // code is taken out of it: it empties once the scan is over.
        if (scanKeysNow() > 0) {
            m_clearHeld = true;
            m_held->start(kPaneBurstWaitMs);
        } else {
            apply(QString());
        }
        focusField();
    }
}

void ProductsPane::renderFocus()
{
    const bool focused = m_field->hasFocus();
    m_grid->setFocused(focused);
    m_list->setFocused(focused);
    m_box->update();
}

void ProductsPane::retranslate()
{
    const PosTexts t(l10nOf(this));
    m_field->setPlaceholderText(t.paneSearchHint());
    m_back->setToolTip(t.paneBack());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_back->setIcon(AppIcons::icon(rtl ? AppIcons::arrowForward : AppIcons::arrowBack, AppColors::slate));
    m_empty->setTitle(t.paneNoMatch());
}

void ProductsPane::focusField()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

bool ProductsPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (key(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::ShortcutOverride: {
            // The pane's keys reach it before any shortcut of the window takes them.
            auto *press = static_cast<QKeyEvent *>(event);
            const bool empty = m_field->text().isEmpty();
            const int code = press->key();
            if (code == Qt::Key_Escape || (empty && (code == Qt::Key_Plus || code == Qt::Key_Minus))) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            renderFocus();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        focusField();
    }
    return QWidget::eventFilter(watched, event);
}

void ProductsPane::mousePressEvent(QMouseEvent *event)
{
    focusField();
    QWidget::mousePressEvent(event);
}

void ProductsPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    focusField();
    // After the first frame the focus may have settled on a container rather than a field:
    // typing then belongs here.
    QTimer::singleShot(0, this, [self = QPointer<ProductsPane>(this)] {
        if (self && self->isVisible() && !isTextInput(QApplication::focusWidget()))
            self->focusField();
    });
}

void ProductsPane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        retranslate();
}
