/*
 * Draws the pieces of the checkout column by hand: the contact tile, the bill's card, the discount
 * button and the print line. setParams, setState and setDiscount store what they are given and
 * then call a private render, which turns the stored values into texts; a language change runs the
 * same render again. User actions go the other way, through callbacks that are looked up when the
 * action happens and skipped when empty. The print line never changes its own value: it reports a
 * wish and shows the new value once its owner hands it back through setParams.
 */
#include "features/pos/ui/summary_parts.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/depth.h"
#include "core/theme/radii.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/fit_label.h"
#include "core/widgets/kbd.h"
#include "features/pos/data/checkout_figures.h"
#include "features/pos/texts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kClientTileFill = AppColors::rgb(0xFBFCFD);

// The bill's dark card: the theme's card corners and a shadow soft and short enough that the
// card keeps the column's full width.
Decoration billLook()
{
    // The TotalCard constructor and its paintEvent both take the look from here, so the room
    // reserved for the shadow and the shadow drawn always agree.
    Decoration look;
    look.fill = AppColors::ink;
    look.radius = Radii::cardR;
    look.shadows = {{AppColors::argb(0x2912384A), {0, 3}, 8, -1}};
    return look;
}

// A tap is judged on release: it must be the left button, and the pointer must still be inside the
// widget. Qt sends the release to the widget that was pressed, so a press dragged off and let go
// outside arrives here too and is turned down by the rectangle test.
bool isTap(const QWidget *widget, const QMouseEvent *event)
{
    return event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}

// A round avatar: the white person glyph on the brand teal.
class Avatar final : public QWidget
{
public:
    explicit Avatar(QWidget *parent) : QWidget(parent) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::brand);
        painter.drawEllipse(rect());
        // The glyph is centred: (40 - 20) / 2 leaves 10 on each side. Passing the device pixel
        // ratio keeps it sharp on scaled screens.
        painter.drawPixmap(QRect(10, 10, 20, 20), AppIcons::pixmap(AppIcons::person, 20, AppColors::white, devicePixelRatioF()));
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

ClientTile::ClientTile(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves; paintEvent picks its fill by
    // underMouse() and would otherwise show a stale one.
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(10);
    row->addWidget(new Avatar(this));
    auto *texts = new QVBoxLayout();
    texts->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setFont(AppText::font(15, 700));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::text)));
    m_balance = new QLabel(this);
    m_balance->setFont(AppText::font(12.5, 500));
    m_balance->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    texts->addWidget(m_title);
    texts->addWidget(m_balance);
    row->addLayout(texts, 1);
    m_end = new QToolButton(this);
    m_end->setIconSize(QSize(20, 20));
    m_end->setAutoRaise(true);
    // Clearing comes first; without onClear the button does what a tap on the tile does. The
    // callbacks are read from m_params at click time, so setParams needs no new connection. The
    // button takes its own click, which therefore doesn't reach the tile's mouseReleaseEvent as
    // well.
    connect(m_end, &QToolButton::clicked, this, [this] {
        if (m_params.onClear)
            m_params.onClear();
        else if (m_params.onPick)
            m_params.onPick();
    });
    row->addWidget(m_end);
    render();
}

void ClientTile::setParams(Params params)
{
    // Replaces everything at once: a contact or callback left out of the new params is gone, not
    // kept from before.
    m_params = std::move(params);
    render();
}

QString ClientTile::title() const
{
    return m_title->text();
}

QString ClientTile::balanceLine() const
{
    // The hidden flag has to be asked, because render leaves the old text in the label when it
    // hides it. isHidden() also answers correctly before the tile is on screen, when isVisible()
    // would still be false.
    return m_balance->isHidden() ? QString() : m_balance->text();
}

QToolButton *ClientTile::clearButton() const
{
    // m_end is there in both states, so onClear decides whether it counts as a clear button.
    return m_params.onClear ? m_end : nullptr;
}

void ClientTile::render()
{
    QString name;
    double balance = 0;
    if (m_params.contact) {
        // Trimmed so that a name made only of spaces falls back to the placeholder.
        name = Json::text(*m_params.contact, "name").trimmed();
        balance = Fmt::toDouble(Json::find(*m_params.contact, "balance"));
    }
    m_title->setText(name.isEmpty() ? m_params.placeholder : name);
    // Names come in either script: one in the other script would otherwise sit at the far end,
    // away from its avatar.
    const Qt::Alignment startEdge =
        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    // AlignAbsolute in startEdge stops Qt from mirroring the side a second time: in a
    // right-to-left layout a plain AlignRight would end up on the left.
    m_title->setAlignment(startEdge);
    m_balance->setAlignment(startEdge);
    // True for a balance of either sign: 50 and -50 both show the line, while zero or no contact
    // hides it.
    const bool owes = m_params.contact && balance != 0;
    m_balance->setVisible(owes);
    if (owes)
        m_balance->setText(PosTexts(l10nOf(this)).sumBalance() + QStringLiteral(": ") + Fmt::money(balance));
    const char16_t glyph = m_params.onClear ? AppIcons::close : AppIcons::search;
    if (glyph != m_endGlyph) {
        m_endGlyph = glyph;
        m_end->setIcon(AppIcons::icon(glyph, AppColors::slate));
    }
}

void ClientTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A one-pixel pen is centred on its path, so the path is moved in by half a pixel: in a tile
    // 100 wide it runs from 0.5 to 99.5 and the stroke covers 0 to 100, without being cut off at
    // the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::cardR, Radii::cardR);
    painter.fillPath(path, underMouse() ? AppColors::line : kClientTileFill);
    painter.setPen(QPen(AppColors::border, 1));
    painter.drawPath(path);
}

void ClientTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (isTap(this, event) && m_params.onPick)
        m_params.onPick();
}

void ClientTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The direction matters besides the language, since render works out the label alignment from
    // layoutDirection().
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        render();
}

// ---------------------------------------------------------------------------------------------

TotalCard::TotalCard(QWidget *parent) : QWidget(parent)
{
    // Room for the shadow under the card only: at the sides the card lines up with the column.
    const int shadow = int(Depth::shadowExtent(billLook()).bottom());
    auto *column = new QVBoxLayout(this);
    // The bottom margin is the card's own 14 plus the strip for the shadow. paintEvent takes that
    // strip off the box again, so with a shadow of 10 the margin is 24 and the texts still end 14
    // above the face's edge.
    column->setContentsMargins(18, 14, 18, 14 + shadow);
    column->setSpacing(2);
    m_caption = new QLabel(this);
    m_caption->setFont(AppText::font(13, 600));
    m_caption->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 70%);"));
    m_figure = new FitLabel(QString(), this);
    QFont big = AppText::font(30, 700);
    m_figure->setFont(big);
    m_figure->setTextColor(AppColors::white);
    m_details = new QLabel(this);
    m_details->setFont(AppText::font(12.5, 500));
    m_details->setWordWrap(true);
    m_details->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 80%);"));
    column->addWidget(m_caption);
    column->addWidget(m_figure);
    column->addWidget(m_details);
    render();
}

void TotalCard::setState(const CartState &state)
{
    // A copy is kept so that a language change can word the bill again without asking the cart.
    m_state = state;
    render();
}

QString TotalCard::totalText() const
{
    return m_figure->text();
}

QString TotalCard::billLine() const
{
    return m_details->text();
}

void TotalCard::showTotal(const CartState &state)
{
    // m_state stays as it was, so setState must follow with the same state: until then the details
    // are those of the old bill, and a render in between would put the old total back.
    m_figure->setText(totalOf(state));
}

QString TotalCard::totalOf(const CartState &state) const
{
    // Shared by showTotal and render, so the figure set ahead and the one set with the full bill
    // read the same for the same state.
    return Fmt::money(state.totals().total()) + QLatin1Char(' ') + PosTexts(l10nOf(this)).currencyWord();
}

void TotalCard::render()
{
    const AppLocalizations &texts = l10nOf(this);
    const PosTexts words(texts);
    m_caption->setText(words.sumTotal());
    m_figure->setText(totalOf(m_state));
    m_details->setText(CheckoutFigures::billLine(texts, m_state));
}

void TotalCard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Decoration look = billLook();
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -Depth::shadowExtent(look).bottom());
    // Every scan draws the figures again, on the card's face: the shadow lies beneath the face
    // and the face is one colour there.
    if (!Depth::paintsWholePixels(painter)) {
        // The shadow goes down before the box, which covers its inner part. No region is passed
        // here; Qt clips the painter to the exposed area anyway.
        Depth::paintShadows(painter, box, look);
        Depth::paintBox(painter, box, look);
        return;
    }
    // What is left of the exposed area outside the face. When only the figure has changed, the
    // exposed area can lie wholly inside the face; the difference is then empty and the shadow is
    // not painted at all.
    const QRegion offFace = event->region().subtracted(Depth::face(box, look));
    if (!offFace.isEmpty())
        Depth::paintShadows(painter, box, look, offFace);
    Depth::paintBox(painter, box, look, event->region());
}

void TotalCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        render();
}

// ---------------------------------------------------------------------------------------------

DiscountButton::DiscountButton(std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent), m_onPressed(std::move(onPressed))
{
    setCursor(Qt::PointingHandCursor);
    // A plain QWidget takes no focus by default. Without this the button could not be reached by
    // Tab, and keyPressEvent would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 10, 6);
    row->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(AppIcons::discount, 20, AppColors::ink, devicePixelRatioF()));
    row->addWidget(icon);
    m_label = new QLabel(this);
    m_label->setFont(AppText::font(14, 600));
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::ink)));
    row->addWidget(m_label, 1);
    // The cap only shows the key; F10 itself is not handled in this widget.
    row->addWidget(new Kbd(QStringLiteral("F10"), false, this));
    render();
}

void DiscountButton::setDiscount(double discount)
{
    m_discount = discount;
    render();
}

QString DiscountButton::text() const
{
    return m_label->text();
}

void DiscountButton::click()
{
    // Mouse, keyboard and outside callers all come through here, so the callback is tested in one
    // place.
    if (m_onPressed)
        m_onPressed();
}

void DiscountButton::render()
{
    QString text = PosTexts(l10nOf(this)).sumInvoiceDiscount();
    // The minus sign is written here because the discount is held as a positive number; zero or
    // less leaves the plain label.
    if (m_discount > 0)
        text += QStringLiteral(": -") + Fmt::money(m_discount);
    m_label->setText(text);
    // The frame is painted by hand on a plain widget, so a screen reader has no button text to
    // find. It gets the same words as the label, amount included.
    setAccessibleName(text);
}

void DiscountButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::controlR, Radii::controlR);
    if (underMouse())
        painter.fillPath(path, AppColors::line);
    painter.setPen(QPen(hasFocus() ? AppColors::brand : AppColors::border, hasFocus() ? 2 : 1));
    painter.drawPath(path);
}

void DiscountButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (isTap(this, event))
        click();
}

void DiscountButton::keyPressEvent(QKeyEvent *event)
{
    // Returning without the base class leaves the event accepted, so Enter does not travel on to a
    // parent. Other keys go to the base class, which passes them up.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DiscountButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        render();
}

// ---------------------------------------------------------------------------------------------

PrintToggle::PrintToggle(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    m_box = new QCheckBox(this);
    // The box shows what its owner says: a click only reports the wish.
    connect(m_box, &QCheckBox::clicked, this, [this] {
        // Qt has already flipped the box when clicked arrives, so it is put back first. With value
        // false, a click ticks the box, this unticks it, and report asks for true; the tick
        // appears only if the owner answers with setParams. The blocker keeps toggled from being
        // sent for the correction.
        const QSignalBlocker quiet(m_box);
        m_box->setChecked(m_params.value);
        report();
    });
    row->addWidget(m_box);
    m_icon = new QLabel(this);
    row->addWidget(m_icon);
    m_label = new QLabel(this);
    m_label->setFont(AppText::font(14, 600));
    row->addWidget(m_label, 1);
    row->addWidget(new Kbd(QStringLiteral("F9"), false, this));
    render();
}

void PrintToggle::setParams(Params params)
{
    m_params = std::move(params);
    render();
}

QString PrintToggle::text() const
{
    return m_label->text();
}

void PrintToggle::render()
{
    {
        // The box is also handed out by box(), and a value set from the params must not look like
        // a change made by the user. The inner braces end the blocking right after it.
        const QSignalBlocker quiet(m_box);
        m_box->setChecked(m_params.value);
    }
    // The pixel ratio is part of the key, so after a move to a screen with another scale the next
    // render makes a new pixmap.
    const std::pair<char16_t, qreal> icon(m_params.icon, devicePixelRatioF());
    if (m_shownIcon != icon) {
        m_shownIcon = icon;
        m_icon->setPixmap(AppIcons::pixmap(icon.first, 20, AppColors::slate, icon.second));
    }
    m_label->setText(m_params.label.value_or(PosTexts(l10nOf(this)).sumPrintReceipt()));
}

void PrintToggle::report()
{
    // Worked out from the owner's value, not from the box, so a click on the box and a tap on the
    // line ask for the same thing.
    const bool next = !m_params.value;
    if (m_params.onChanged)
        m_params.onChanged(next);
}

void PrintToggle::mouseReleaseEvent(QMouseEvent *event)
{
    if (isTap(this, event))
        report();
}

void PrintToggle::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        render();
}
