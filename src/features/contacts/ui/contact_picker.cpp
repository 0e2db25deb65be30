/*
 * Lets the user find a stored contact by typing, or add one, and hands the chosen map to the
 * caller. pickContact() opens the dialog and waits; inside it, each change of the search text runs
 * reload(), which asks the CatalogStore and passes the newest answer to render() to rebuild the
 * rows. A clicked row and a contact saved through add() both end in the same pick callback, which
 * pops the route with the contact as its value. The close button dismisses the route, so the
 * caller gets none.
 */
#include "features/contacts/ui/contact_picker.h"

#include "core/errors/uncaught.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/initials.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/script_name.h"
#include "features/contacts/data/contact_balance.h"
#include "features/contacts/texts.h"
#include "features/contacts/ui/contact_form.h"
#include "features/products/data/catalog_store.h"

#include <QFrame>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSupplierType = QStringLiteral("supplier");
constexpr char16_t kPickerPersonAdd = 0xE7FE; // person add

// The first letter of the name on a pale teal disc.
class InitialBadge final : public QWidget
{
public:
    InitialBadge(QString initial, QWidget *parent) : QWidget(parent), m_initial(std::move(initial))
    {
        // The fixed size of 38 goes with the glyph's place in paintEvent(): a 20 pixel glyph
        // leaves (38 - 20) / 2 = 9 on each side. Change them together.
        setFixedSize(38, 38);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::tealTrack);
        painter.drawEllipse(rect());
        // The disc was filled with no pen, so a pen has to be set again before the letter is
        // drawn, or it would not show.
        painter.setPen(AppColors::brand);
        painter.setFont(AppText::font(16, 700));
        if (m_initial.isEmpty())
            painter.drawPixmap(QRect(9, 9, 20, 20), AppIcons::pixmap(AppIcons::person, 20, AppColors::brand, devicePixelRatioF()));
        else
            painter.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
};

// A balance on a pill tinted with its colour.
class BalancePill final : public QLabel
{
public:
    BalancePill(const ContactBalance &balance, QWidget *parent) : QLabel(balance.text, parent), m_color(balance.color)
    {
        setFont(AppText::font(12.5, 700));
        // These margins are the pill's padding: they add to the label's size hint, and
        // paintEvent() fills the whole widget, margins included.
        setContentsMargins(10, 3, 10, 3);
        setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(m_color)));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A radius of half the height makes both ends full half circles at whatever height the
        // font gives.
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(path, AppColors::withOpacity(m_color, 0.12));
        // The painter must end before the base class paints the text, because a widget can have
        // just one active painter at a time. The tint comes first so that the text lies on top of
        // it.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_color;
};

// One contact; a click picks it.
class ContactRow final : public QWidget
{
public:
    ContactRow(const json::object &contact, const AppLocalizations &texts, bool rightToLeft, std::function<void()> pick,
               QWidget *parent)
        : QWidget(parent), m_pick(std::move(pick))
    {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the mouse enters or leaves. The highlight in paintEvent()
        // depends on that repaint, as nothing else here asks for one.
        setAttribute(Qt::WA_Hover);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(12);
        const QString name = Json::text(contact, "name");
        // A name always has a first character except in a record the forms would refuse;
        // such a row shows the person glyph instead.
        const QString trimmed = name.trimmed();
        // The initial is taken from the trimmed name, so leading spaces cannot become the letter.
        // The title below keeps the name as it is stored.
        row->addWidget(new InitialBadge(trimmed.isEmpty() ? QString() : Initials::of(trimmed), this));

        auto *lines = new QVBoxLayout();
        lines->setSpacing(0);
        auto *title = new ElidedLabel(name, this);
        title->setFont(AppText::font(14.5, 700));
        lines->addWidget(title);
        const QString phone = Json::text(contact, "phone");
        if (!phone.isEmpty()) {
            // Isolated left to right: a "+20" or a dash keeps its place in Arabic, while the
            // number still sits at the start edge.
            auto *number = new QLabel(QChar(0x2066) + phone + QChar(0x2069), this);
            // Plain text keeps a stored number that looks like markup from being read as rich
            // text.
            number->setTextFormat(Qt::PlainText);
            // Qt swaps left and right by itself in a right-to-left layout. AlignAbsolute turns
            // that off, so the side chosen here is the side used; without it the swap would happen
            // twice and the number would sit at the far edge.
            number->setAlignment((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
            number->setFont(AppText::font(12.5, 500));
            number->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
            lines->addWidget(number);
        }
        row->addLayout(lines, 1);

        const ContactBalance balance = ContactBalance::of(texts, contact);
        // A settled balance gets no pill, which leaves its width to the name.
        if (!balance.settled())
            row->addWidget(new BalancePill(balance, this), 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (underMouse()) {
            QPainter painter(this);
            painter.fillRect(rect(), AppColors::line);
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the row cancels the pick. The callback is the last thing done here,
        // because it may close the dialog that holds this row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_pick)
            m_pick();
    }

private:
    std::function<void()> m_pick;
};

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::css(AppColors::line)));
    return line;
}

} // namespace

// Keeps references to the store and to the texts, so both must outlive the picker. Language,
// direction and rights come from the context, as the picker is not yet in a window; a null context
// counts as left to right.
ContactPicker::ContactPicker(CatalogStore &store, QString contactType, Clock *clock,
                             std::function<void(json::object)> onPick, std::function<void()> onClose,
                             const QWidget *context, QWidget *parent)
    : QWidget(parent), m_store(store), m_texts(l10nOf(context)),
      m_rightToLeft(context && context->layoutDirection() == Qt::RightToLeft), m_type(std::move(contactType)), m_onPick(std::move(onPick)),
      m_onClose(std::move(onClose))
{
    const ContactsTexts words(m_texts);
    const bool supplier = m_type == kSupplierType;
    setMaximumHeight(kMaxHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout();
    header->setContentsMargins(20, 16, 12, 8);
    header->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(supplier ? AppIcons::localShipping : AppIcons::person, 22, AppColors::brand,
                                     devicePixelRatioF()));
    header->addWidget(icon);
    auto *title = new QLabel(supplier ? words.chooseSupplier() : words.chooseCustomer(), this);
    title->setFont(AppText::font(17, 700));
    header->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setIcon(AppIcons::icon(AppIcons::close, AppColors::slate));
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    header->addWidget(close);
    column->addLayout(header);

    auto *searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(20, 4, 20, 12);
    SearchField::Params search;
    search.autofocus = true;
    search.clock = clock;
    search.onChanged = [this](const QString &text) { reload(text); };
    m_search = new SearchField(search, this);
    searchRow->addWidget(m_search);
    // Without the right to create contacts m_add stays null, which is what addButton() then
    // returns.
    if (can(context, QStringLiteral("contacts.create"))) {
        m_add = new QPushButton(AppIcons::icon(kPickerPersonAdd, AppColors::brand), words.add(), this);
        m_add->setObjectName(QStringLiteral("pickerAdd"));
        AppButtons::secondary(m_add);
        m_add->setCursor(Qt::PointingHandCursor);
        connect(m_add, &QPushButton::clicked, this, [this] { Uncaught::detach(add()); });
        searchRow->addWidget(m_add);
    }
    column->addLayout(searchRow);
    column->addWidget(divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // With no sideways scrolling a long name has to fit the width, so the rows use a label that
    // elides.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The dialog's white card, not the page colour behind cards.
    QPalette white = m_scroll->viewport()->palette();
    white.setColor(QPalette::Window, AppColors::white);
    m_scroll->viewport()->setPalette(white);
    m_list = new QWidget(m_scroll);
    // A plain child widget does not paint its own background by default; this makes it fill with
    // the white palette set next.
    m_list->setAutoFillBackground(true);
    m_list->setPalette(white);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 8);
    m_rows->setSpacing(0);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    m_empty = new EmptyState({AppIcons::searchOff, words.nothingHereYet(), std::nullopt, nullptr}, this);
    m_empty->hide();
    column->addWidget(m_empty);

    // This has to stay last. The coroutine starts running at the call, and if the store answers
    // without suspending, render() runs inside this constructor and needs the scroll area, the
    // list and the empty view to exist.
    reload(QString());
}

QCoro::Task<> ContactPicker::add()
{
    QPointer<ContactPicker> self(this);
    // The form opens with the picker's own type, so a contact added while choosing a supplier
    // starts as a supplier.
    QCoro::Task<std::optional<json::object>> sheet = showContactForm(this, std::nullopt, m_type);
    const std::optional<json::object> saved = co_await std::move(sheet);
    // The picker can be closed while the form is up. The contact is then neither stored here nor
    // picked, as nobody is waiting for the choice.
    if (!saved || Layers::isClosed(self))
        co_return;
    // Kept on this device at once, so the next search finds it before the next sync.
    if (AppScope *scope = scopeOf(this); scope && scope->services() && scope->services()->db)
        scope->services()->db->putRow(LocalDb::contacts, *saved);
    // Picking comes after storing, since the callback may close the picker. Without a local
    // database the contact is still picked.
    if (m_onPick)
        m_onPick(*saved);
}

QSize ContactPicker::sizeHint() const
{
    return {kMaxWidth, QWidget::sizeHint().height()};
}

// The layout also holds the dividers, so three contacts make five items, of which three are
// returned. ContactRow has no Q_OBJECT macro, hence dynamic_cast and not qobject_cast.
QList<QWidget *> ContactPicker::rows() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget *w = m_rows->itemAt(i)->widget(); w && dynamic_cast<ContactRow *>(w))
            out.append(w);
    return out;
}

QCoro::Task<> ContactPicker::reload(QString text)
{
    // Numbers each search so that a slow answer cannot replace a newer one. If "a" is request 2
    // and "ab" is request 3, an answer to 2 that arrives late finds m_request at 3 and is dropped.
    const quint64 request = ++m_request;
    QPointer<ContactPicker> self(this);
    QCoro::Task<QList<json::object>> loading = m_store.contacts(text, m_type);
    QList<json::object> found = co_await std::move(loading);
    // self is tested first because m_request belongs to the picker, which may be gone by now.
    if (!self || request != m_request)
        co_return;
    m_shown = std::move(found);
    render();
}

void ContactPicker::render()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion waits for the event loop, so a row still handling its own event is not
            // destroyed under it. Hiding it at once keeps old rows from showing among the new ones
            // until then. The layout item is not a QObject and is owned here after takeAt(), so it
            // is deleted directly.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        if (i > 0)
            m_rows->addWidget(divider(m_list));
        // The row's callback keeps its own copy of the contact, as m_shown is replaced by the next
        // search while an old row may still await deletion.
        const json::object contact = m_shown[i];
        auto *row = new ContactRow(contact, m_texts, m_rightToLeft, [this, contact] {
            if (m_onPick)
                m_onPick(contact);
        }, m_list);
        ScriptName::set(row, QStringLiteral("contact:") + Json::text(contact, "id"));
        m_rows->addWidget(row);
    }
    const bool none = m_shown.isEmpty();
    m_scroll->setVisible(!none);
    m_empty->setVisible(none);
    // The list shrinks to its rows, up to what the dialog's height leaves.
    m_list->adjustSize();
    // The 140 is kept back for what stands above the list, so the list asks for at most 620 - 140
    // = 480. Rows needing 200 get a minimum of 200; rows needing 900 get 480 and scroll. With no
    // rows the minimum falls to 0.
    m_scroll->setMinimumHeight(none ? 0 : std::min(m_list->sizeHint().height(), kMaxHeight - 140));
}

QCoro::Task<std::optional<json::object>> pickContact(QWidget *context, QString contactType)
{
    const AppScope *scope = scopeOf(context);
    // Without a catalogue no dialog opens, and the caller sees the same result as when the user
    // closes the picker.
    if (!scope || !scope->services() || !scope->services()->catalog)
        co_return std::nullopt;
    CatalogStore *store = scope->services()->catalog.get();
    Clock *clock = scope->services()->clock.get();
    OverlayRoute::Options options;
    options.maxWidth = ContactPicker::kMaxWidth;
    auto outcome = Dialogs::open(
        context,
        [store, clock, contactType, context](OverlayRoute &route) -> QWidget * {
            // The callbacks hold a guarded pointer, so a call that comes after the route is
            // destroyed does nothing.
            QPointer<OverlayRoute> open(&route);
            auto *picker = new ContactPicker(
                *store, contactType, clock,
                [open](json::object contact) {
                    if (open)
                        open->pop(std::move(contact));
                },
                [open] {
                    if (open)
                        open->dismiss();
                },
                context);
            route.setInitialFocus(picker->search()->edit());
            return picker;
        },
        options);
    if (!outcome)
        co_return std::nullopt;
    // The awaiter gets a bare pointer, so outcome has to stay alive in this coroutine until the
    // wait is over.
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    co_return Dialogs::valueAs<json::object>(value);
}
