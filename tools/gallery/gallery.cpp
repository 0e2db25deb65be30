/*
 * Builds sample screens from the application's own widgets, filled with fixed data in English or
 * Arabic. build() turns the locale into a Words value, hands it to the builder of the requested
 * page and returns the finished widget tree. Words picks one of two literals at each call, so a
 * page's sample texts are settled while it is built and another language means building it again.
 * Async buttons that have an action only wait on a timer. The page values are listed in pages(),
 * nameOf() and the switch in build(), so a new page has to be added to all three.
 */
#include "gallery.h"
#include "checkout_page.h"
#include "till_page.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_stat.h"
#include "core/widgets/desk/desk_table.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/desk/desk_tile.h"
#include "core/widgets/desk/desk_tile_group.h"
#include "core/widgets/desk/desk_toolbar.h"
#include "core/widgets/desk/detail_panel.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/equal_row.h"
#include "core/widgets/error_state.h"
#include "core/errors/api_exception.h"
#include "core/widgets/field_row.h"
#include "core/widgets/kbd.h"
#include "core/widgets/language_switcher.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/page_navigator.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/pagination_bar.h"
#include "core/widgets/section_card.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/status_chip.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace Gallery {

namespace {

// Sample texts in the page's language.
struct Words
{
    // The only state, so a copy of Words is cheap and can go into callbacks that outlive the page
    // builder.
    bool english;
    // Both literals are read as UTF-8, which the Arabic ones need, and the one not chosen is never
    // converted.
    QString operator()(const char *en, const char *ar) const
    {
        return english ? QString::fromUtf8(en) : QString::fromUtf8(ar);
    }
};

// A table row whose values are already display text: date and total are formatted strings, so they
// can't be added up or compared as numbers.
struct Invoice
{
    // Doubles as the row's identity: deskPage() marks the row whose number equals the chosen one,
    // so two rows must not share a number.
    QString number;
    QString customer;
    QString date;
    QString total;
    QString status;
    // Colour of the status chip. It is taken from the same pair as status, which keeps the wording
    // and the colour in step.
    QColor tone;
};

// Makes 14 rows by running one index over six names and six states. Both lists have the same
// length, so a name keeps its state: rows 2 and 8 are both Nile Pharmacy and paid. Adding an entry
// to just one list would mix the pairs.
QList<Invoice> invoices(const Words &w)
{
    const QString paid = w("Paid", "مدفوعة"), partial = w("Partly paid", "مدفوع جزء"),
                  returned = w("Returned", "مرتجعة"), draft = w("Draft", "مسودة");
    const QStringList names = {w("Walk-in customer", "عميل نقدي"), w("Mona Adel", "منى عادل"),
                               w("Nile Pharmacy", "صيدلية النيل"), w("Karim Samir", "كريم سمير"),
                               w("Delta Market", "سوق الدلتا"), w("Sara Hany", "سارة هاني")};
    const QList<QPair<QString, QColor>> states = {{paid, AppColors::Tone::green}, {partial, AppColors::Tone::amber},
                                                  {paid, AppColors::Tone::green}, {returned, AppColors::Tone::red},
                                                  {draft, AppColors::Tone::slate}, {paid, AppColors::Tone::green}};
    QList<Invoice> rows;
    // The integer division puts three rows on each day: rows 0 to 2 fall on the 12th, and rows 12
    // and 13 on 12 + 4, the 16th. The dates stay inside May up to 60 rows, where the last is 12 +
    // 59 / 3 = 31.
    for (int i = 0; i < 14; ++i) {
        // Row 0 is INV-1001 with a total of 145.50, and row 13 is INV-1014 with 145.5 + 13 * 37.25
        // = 629.75.
        rows.append({QStringLiteral("INV-%1").arg(1001 + i), names.at(i % names.size()),
                     QStringLiteral("2024-05-%1").arg(12 + i / 3, 2, 10, QLatin1Char('0')),
                     QString::number(145.5 + i * 37.25, 'f', 2), states.at(i % states.size()).first,
                     states.at(i % states.size()).second});
    }
    return rows;
}

// Gives a button something to wait for: each press starts a coroutine with its own timer, and the
// event loop keeps running meanwhile.
AsyncButton::Action pause(int ms)
{
    // The captured ms lives in the lambda object, not in the coroutine frame. It is read before
    // the first suspension, so the wait itself does not depend on the lambda still being there.
    return [ms]() -> QCoro::Task<> {
        // A local of the coroutine, so it stays alive in the frame across the wait and is
        // destroyed when the coroutine ends.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(ms);
        // Resumes on the timer's timeout, so the timer has to be running by now.
        co_await timer;
    };
}

// The layout makes each widget a child of the returned row, which then owns them. The row itself
// has no parent, so the caller must place it. An empty list gives a row with nothing but the
// stretch.
QWidget *rowOf(const QList<QWidget *> &widgets, int spacing = 10)
{
    auto *row = new QWidget;
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    for (QWidget *w : widgets)
        box->addWidget(w);
    // Takes up the spare width, so the widgets gather at the leading edge instead of being spread
    // across the row.
    box->addStretch(1);
    return row;
}

// A key cap as it sits on a filled button.
QWidget *onInk(QWidget *child)
{
    // Overrides painting only and has no signals or slots, so it needs no Q_OBJECT and can stay
    // local to the function.
    struct Ink final : QWidget
    {
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // A painter's default pen is a thin black line, which would outline the shape.
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::ink);
            p.drawRoundedRect(rect(), 8, 8);
        }
    };
    auto *ink = new Ink;
    auto *box = new QHBoxLayout(ink);
    // These margins are where the ink shows around the child, which covers the middle.
    box->setContentsMargins(10, 8, 10, 8);
    box->addWidget(child);
    return ink;
}

// Nothing is connected to the field here, so typing in it filters no rows.
QWidget *searchField(const QString &hint)
{
    auto *search = new QLineEdit;
    search->setPlaceholderText(hint);
    // The leading position follows the layout direction: left of the text in a left-to-right
    // layout, right of it in a right-to-left one.
    search->addAction(AppIcons::icon(AppIcons::search, AppColors::muted), QLineEdit::LeadingPosition);
    search->setMinimumWidth(260);
    return search;
}

// Builds the side panel for one invoice. Number, customer, status, tone and total come from the
// invoice; phone, address, subtotal and tax are the same sample text whichever invoice is shown.
// The strings are copied out, so the panel does not depend on the invoice reference after the
// call.
QWidget *detailsOf(const Invoice &invoice, const Words &w, std::function<void()> onClose)
{
    auto *print = new QPushButton(AppIcons::icon(AppIcons::print, AppColors::text), w("Print", "طباعة"));
    AppButtons::secondary(print);
    auto *undo = new QPushButton(AppIcons::icon(AppIcons::undo, AppColors::text), w("Return items", "مرتجع"));
    AppButtons::secondary(undo);
    // The Notes section is given a title and no rows, to show the panel with an empty section. The
    // onClose callback is moved in, so it must not be used here afterwards.
    return new DetailPanel({.title = w("Invoice ", "فاتورة ") + invoice.number,
                            .onClose = std::move(onClose),
                            .header = rowOf({new StatusChip(invoice.status, invoice.tone)}),
                            .sections = {DetailSection(w("Customer", "العميل"),
                                                       {{w("Name", "الاسم"), invoice.customer},
                                                        {w("Phone", "الموبايل"), QStringLiteral("0100 234 5678")},
                                                        {w("Address", "العنوان"),
                                                         w("12 Tahrir Street, Dokki, Giza", "١٢ شارع التحرير، الدقي، الجيزة")}}),
                                         DetailSection(w("Notes", "ملاحظات")),
                                         DetailSection(w("Amounts", "المبالغ"),
                                                       {{w("Subtotal", "الإجمالي قبل الضريبة"), QStringLiteral("1,240.00")},
                                                        {w("Tax", "الضريبة"), QStringLiteral("173.60")},
                                                        {w("Total", "الإجمالي"), invoice.total}})},
                            .actions = {print, undo}});
}

// Wires a table and a side panel together through one shared State. Tapping a row stores its
// number and puts a new panel beside the table; closing that panel clears the number and takes the
// panel away.
QWidget *deskPage(const Words &w)
{
    // The callbacks are written before the page and the table exist, so they capture this object
    // and read the pointers only when they fire. The pointers are plain ones: the widgets belong
    // to their Qt parents, and the callbacks inside the table already own the State.
    struct State
    {
        // The row whose details are open at the start. It has to match the row passed to
        // detailsOf() at the end: rows.at(2) is 1001 + 2, so INV-1003.
        QString chosen = QStringLiteral("INV-1003");
        DeskPage *page = nullptr;
        DeskTable<Invoice> *table = nullptr;
    };
    // Shared ownership, because the callbacks go on using the state after this function has
    // returned.
    auto state = std::make_shared<State>();
    const QList<Invoice> rows = invoices(w);

    DeskTable<Invoice>::Params table;
    table.columns = {
        {w("Number", "الرقم"), [](const Invoice &i) { return DeskCell::text(i.number); }, 1},
        {w("Customer", "العميل"), [](const Invoice &i) { return DeskCell::text(i.customer); }, 2},
        {w("Date", "التاريخ"), [](const Invoice &i) { return DeskCell::text(i.date); }, 1},
        {w("Status", "الحالة"), [](const Invoice &i) -> QWidget * { return new StatusChip(i.status, i.tone); }, 1, false, true},
        {w("Total", "الإجمالي"), [](const Invoice &i) { return DeskCell::text(i.total); }, 1, true},
    };
    table.rows = rows;
    // Compares with the current choice at each call, so a change of chosen shows once the table
    // asks again.
    table.isSelected = [state](const Invoice &i) { return i.number == state->chosen; };
    // Taps arrive after build() has returned and its Words is gone, so the callback has to hold a
    // value and not a reference.
    const Words words = w;
    table.onTap = [state, words](const Invoice &i) {
        state->chosen = i.number;
        state->page->setPanel(detailsOf(i, words, [state] {
            // Cleared before the refresh below, so that isSelected no longer matches a row when
            // the table asks.
            state->chosen.clear();
            state->page->setPanel(nullptr);
            state->table->refreshSelection();
        }));
    };
    table.onEscape = [state] {
        state->chosen.clear();
        state->page->setPanel(nullptr);
    };
    table.footer = new PaginationBar({.page = 1, .lastPage = 5, .total = 57, .perPage = 25});
    // The parameters are moved from here and must not be used again. The rows list stays valid for
    // the panel below, since table.rows is a separate copy.
    state->table = new DeskTable<Invoice>(std::move(table));

    auto *newInvoice = new AsyncButton({.label = w("New invoice", "فاتورة جديدة"), .onPressed = pause(600),
                                        .icon = AppIcons::add, .expand = false, .shortcut = QStringLiteral("F2")});
    auto *toolbar = rowOf({searchField(w("Search invoices", "دوّر في الفواتير")), new StatusChip(w("This month", "الشهر ده"), AppColors::brand)});
    // Set before control goes back to the event loop, so no tap can find the page pointer still
    // null.
    state->page = new DeskPage({.icon = AppIcons::receipt,
                                .title = w("Invoices", "الفواتير"),
                                .subtitle = w("Sales of the main branch", "مبيعات الفرع الرئيسي"),
                                .actions = {new LanguageSwitcher(false), newInvoice},
                                .stats = {new DeskStat({AppIcons::payments, w("Today's sales", "مبيعات النهارده"),
                                                        QStringLiteral("12,450.00"), AppColors::Tone::green}),
                                          new DeskStat({AppIcons::receipt, w("Invoices", "الفواتير"), QStringLiteral("86"),
                                                        AppColors::Tone::blue}),
                                          new DeskStat({AppIcons::undo, w("Returns", "المرتجعات"), QStringLiteral("3"),
                                                        AppColors::Tone::red}),
                                          new DeskStat({AppIcons::trendingUp, w("Average basket", "متوسط السلة"),
                                                        QStringLiteral("1,234,567.89"), AppColors::Tone::amber})},
                                .toolbar = toolbar,
                                .body = state->table});
    state->page->setPanel(detailsOf(rows.at(2), w, [state] { state->page->setPanel(nullptr); }));
    return state->page;
}

// Puts content on a card surface that becomes its parent. Height 0 leaves the height to the
// layout, while a positive one fixes it, as for the four state views that all get 340.
QWidget *card(QWidget *content, int height = 0)
{
    auto *c = new SurfaceCard;
    auto *box = new QVBoxLayout(c);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content);
    if (height > 0)
        c->setFixedHeight(height);
    return c;
}

// Stacks the single controls in one scrolling column, each in a state worth seeing: running,
// without an action, with an error, empty, loading. The error views receive ready-made exception
// pointers, so no try block is needed to produce them.
QWidget *controlsPage(const Words &w)
{
    auto *scroll = new QScrollArea;
    // Lets the content follow the width of the viewport; without it the content would keep its own
    // size and not fill the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    // Buttons and key caps.
    auto *busy = new AsyncButton({.label = w("Saving", "بيحفظ"), .onPressed = pause(24 * 3600 * 1000), .expand = false});
    auto *helpButton = new QPushButton(w("Help", "مساعدة"));
    AppButtons::ghost(helpButton);
    column->addWidget(new SectionCard(
        w("Buttons", "الأزرار"),
        rowOf({new AsyncButton({.label = w("Pay", "ادفع"), .onPressed = pause(800), .icon = AppIcons::payments,
                                .expand = false, .shortcut = QStringLiteral("F12")}),
               new AsyncButton({.label = w("Delete", "امسح"), .onPressed = pause(800), .icon = AppIcons::close,
                                .color = AppColors::red, .expand = false}),
               busy,
               new AsyncButton({.label = w("No action", "من غير إجراء"), .expand = false}),
               new Kbd(QStringLiteral("Ctrl K")), onInk(new Kbd(QStringLiteral("F12"), true))}),
        helpButton));
    // The click is queued until the event loop runs, when the page has been put together. Passing
    // busy as the context drops the call if the button is deleted first.
    QTimer::singleShot(0, busy, [busy] { busy->click(); });

    // Fields.
    auto *withError = new AppField({.label = w("Phone", "الموبايل"), .text = QStringLiteral("0100"),
                                    .validator = [w](const QString &) -> std::optional<QString> {
                                        return w("Enter a valid phone number", "اكتب رقم موبايل صحيح");
                                    },
                                    .keyboardType = AppField::KeyboardType::phone});
    // The validator ignores its input and returns the message each time, so this call brings up
    // the error without any typing.
    withError->validate();
    auto *fields = new QWidget;
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(0);
    fieldColumn->addWidget(new FieldRow({
        new AppField({.label = w("Customer name", "اسم العميل"), .icon = AppIcons::person,
                      .hint = w("As on the invoice", "زي ما هو في الفاتورة")}),
        new AppField({.label = w("Price", "السعر"), .text = QStringLiteral("125.5"), .number = true,
                      .helper = w("Two decimals at most", "رقمين عشريين بالكتير")}),
        new AppField({.label = w("Password", "كلمة السر"), .text = QStringLiteral("secret"), .obscure = true,
                      .suffix = AppField::Suffix{AppIcons::visibility, [] {}, w("Show", "اظهر")}}),
    }));
    fieldColumn->addWidget(new FieldRow({withError, new AppField({.label = w("Notes", "ملاحظات"), .maxLines = 3,
                                                                  .hint = w("Anything the cashier should know",
                                                                            "أي حاجة الكاشير محتاج يعرفها")})}));
    column->addWidget(new SectionCard(w("Fields", "الحقول"), fields));

    // Stat cards in an equal row.
    column->addWidget(new EqualRow({
        new StatCard({.label = w("Cash in drawer", "النقدية في الدرج"), .value = QStringLiteral("4,820.50"),
                      .icon = AppIcons::payments, .color = AppColors::Tone::green,
                      .note = w("+12% on yesterday", "+12% عن امبارح")}),
        new StatCard({.label = w("Customers", "العملاء"), .value = QStringLiteral("1,204"), .icon = AppIcons::people,
                      .color = AppColors::Tone::blue}),
        new StatCard({.label = w("Unsynced sales", "مبيعات مستنية رفع"), .value = QStringLiteral("7"),
                      .icon = AppIcons::history, .color = AppColors::Tone::amber,
                      .note = w("Waiting for the internet", "مستنية النت")}),
        new StatCard({.label = w("No icon", "من غير أيقونة"), .value = QStringLiteral("98,765,432.10"),
                      .color = AppColors::Tone::slate}),
    }));

    // Status chips and the language switcher.
    column->addWidget(new SectionCard(
        w("Status and language", "الحالة واللغة"),
        rowOf({new StatusChip(w("Paid", "مدفوعة"), AppColors::Tone::green),
               new StatusChip(w("Partly paid", "مدفوع جزء"), AppColors::Tone::amber),
               new StatusChip(w("Cancelled", "ملغية"), AppColors::Tone::red),
               new StatusChip(w("Synced", "اترفعت"), AppColors::Tone::blue),
               new StatusChip(w("Draft", "مسودة"), AppColors::Tone::slate),
               new StatusChip(w("Brand colour", "لون البراند"), AppColors::brand), new LanguageSwitcher(true)})));

    // The state views.
    column->addWidget(new EqualRow({
        card(new EmptyState({.icon = AppIcons::inbox}), 340),
        card(new ErrorState(std::make_exception_ptr(ApiException(QStringLiteral("offline"), 0)), [] {}), 340),
        card(new ErrorState(std::make_exception_ptr(ApiException(w("Stock is locked by a count", "المخزن مقفول للجرد"), 409)),
                            [] {}),
             340),
        card(new LoadingView(5), 340),
    }));
    // Absorbs the spare height on a tall window, so the cards stay at the top at their own height.
    column->addStretch(1);
    // Comes last because a scroll area needs the content's layout to be in place before
    // setWidget(), which also takes ownership of the content.
    scroll->setWidget(content);
    return scroll;
}

// The smallest stack of pages: enough for the back arrow and the leave guard to have a
// navigator to ask.
class GalleryStack final : public QWidget, public PageNavigator
{
public:
    // The layout is created before the stack is attached, since canPop() and currentPage() read it
    // without a null check.
    GalleryStack() : m_layout(new QStackedLayout(this)) { PageNavigator::attach(this, this); }
    // A stacked layout shows the first page added by itself but not later ones, hence the explicit
    // switch. The page becomes a child of the stack.
    void push(QWidget *page)
    {
        m_layout->addWidget(page);
        m_layout->setCurrentWidget(page);
    }
    // The bottom page can't be popped. With the two pages of formPage() this is true once, and
    // false after one pop.
    bool canPop() const override { return m_layout->count() > 1; }
    QWidget *currentPage() const override { return m_layout->currentWidget(); }
    // Ignores the result it is given, and does nothing on an empty stack or on the last page.
    void pop(Result) override
    {
        if (QWidget *page = currentPage(); page && canPop()) {
            // Only takes the page out of the layout, which then shows a remaining one; the page is
            // still a child widget and has to be deleted separately.
            m_layout->removeWidget(page);
            // Deferred, because the pop may come from a button on this very page whose handler is
            // still running.
            page->deleteLater();
        }
    }

private:
    QStackedLayout *m_layout;
};

// Shows a form as the second page of a stack, the position in which a page can be left.
QWidget *formPage(const Words &w)
{
    auto *stack = new GalleryStack;
    // A plain page underneath: it makes the count 2 once the form is pushed, so canPop() is true
    // for the form.
    stack->push(new QLabel(w("Branches", "الفروع")));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 20, 0, 20);
    column->setSpacing(16);
    auto *fields = new QWidget;
    auto *fieldsColumn = new QVBoxLayout(fields);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    fieldsColumn->setSpacing(0);
    fieldsColumn->addWidget(new FieldRow({new AppField({.label = w("Branch name", "اسم الفرع"), .text = w("Downtown", "وسط البلد")}),
                                          new AppField({.label = w("Phone", "الموبايل"),
                                                        .keyboardType = AppField::KeyboardType::phone})}));
    fieldsColumn->addWidget(new AppField({.label = w("Address", "العنوان"), .maxLines = 2}));
    // Each choice pairs a fixed key with a label in the page's language. The last argument is one
    // of the keys, so it does not change with the language.
    fieldsColumn->addWidget(new SegmentedChoice({{QStringLiteral("shop"), w("Shop", "محل")},
                                                 {QStringLiteral("store"), w("Warehouse", "مخزن")},
                                                 {QStringLiteral("both"), w("Shop and warehouse", "محل ومخزن")}},
                                                QStringLiteral("shop")));
    column->addWidget(new SectionCard(w("Branch", "الفرع"), fields));
    column->addWidget(new SectionCard(w("Receipt footer", "ذيل الفاتورة"),
                                      new AppField({.label = w("Message", "الرسالة"),
                                                    .text = w("Thank you for shopping with us", "شكراً لزيارتكم"),
                                                    .helper = w("Printed under the totals", "بيتطبع تحت الإجمالي")}),
                                      new Kbd(QStringLiteral("Ctrl S"))));
    column->addStretch(1);
    // The text is left empty on purpose: with a fixed 48 by 48 size the button is a square with
    // only its icon.
    auto *add = new QPushButton(AppIcons::icon(AppIcons::add, AppColors::white), QString());
    add->setFixedSize(48, 48);
    AppButtons::confirm(add);
    auto *scaffold = new PageScaffold({.title = w("New branch", "فرع جديد"),
                                       .body = body,
                                       .icon = AppIcons::storefront,
                                       .actions = {new LanguageSwitcher(false)},
                                       .floatingButton = add,
                                       .bottomBar = new AsyncButton({.label = w("Save branch", "احفظ الفرع"),
                                                                     .onPressed = pause(800), .icon = AppIcons::save,
                                                                     .shortcut = QStringLiteral("F12")}),
                                       .maxWidth = 820});
    stack->push(new LeaveGuard(scaffold, true));
    return stack;
}

// Gives the tile an empty tap handler, so tapping it leads nowhere. A null subtitle stands for a
// tile with only a title.
QWidget *tile(char16_t icon, const QString &title, const std::optional<QString> &subtitle, QColor color)
{
    return new DeskTile({icon, title, subtitle, color, [] {}});
}

// Builds the scrolling hub of tiles first, then hands it to the tabbed page as its first tab. The
// tiles deliberately mix long, short and absent subtitles to show how a group lines them up.
QWidget *tabsPage(const Words &w)
{
    auto *hub = new QScrollArea;
    hub->setWidgetResizable(true);
    hub->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addWidget(new DeskToolbar(rowOf({searchField(w("Search reports", "دوّر في التقارير"))})));
    column->addSpacing(16);
    column->addWidget(new DeskTileGroup(
        w("Sales", "المبيعات"),
        {tile(AppIcons::trendingUp, w("Daily sales", "المبيعات اليومية"), w("Totals by day and payment method", "الإجماليات حسب اليوم وطريقة الدفع"),
              AppColors::Tone::green),
         tile(AppIcons::receipt, w("Invoices", "الفواتير"), std::nullopt, AppColors::Tone::blue),
         tile(AppIcons::undo, w("Returns", "المرتجعات"), w("What came back, and why", "اللي رجع وليه"), AppColors::Tone::red),
         tile(AppIcons::people, w("Top customers", "أهم العملاء"),
              w("Who bought the most this month, with their balances and last visit",
                "مين اشترى أكتر الشهر ده، بالأرصدة وآخر زيارة"),
              AppColors::Tone::amber)}));
    // A group without tiles, to show how the widget deals with an empty list.
    column->addWidget(new DeskTileGroup(w("Nothing here", "مفيش هنا"), {}));
    column->addWidget(new DeskTileGroup(
        w("Stock", "المخزون"),
        {tile(AppIcons::inventory, w("Stock levels", "أرصدة المخزون"), std::nullopt, AppColors::brand),
         tile(AppIcons::history, w("Movements", "الحركات"), std::nullopt, AppColors::Tone::slate)}));
    column->addStretch(1);
    hub->setWidget(content);

    // The other two tabs hold an empty view and an error view. The error here is a plain
    // std::runtime_error, unlike the ApiException on the controls page, so both kinds can be seen.
    return new DeskTabsPage({.icon = AppIcons::trendingUp,
                             .title = w("Reports", "التقارير"),
                             .subtitle = w("Everything the shop did, in one place", "كل اللي المحل عمله في مكان واحد"),
                             .actions = {new LanguageSwitcher(false)},
                             .tabs = {{w("Reports", "التقارير"), AppIcons::article, hub},
                                      {w("Staff", "الموظفين"), AppIcons::badge, new EmptyState({.icon = AppIcons::people})},
                                      {w("Settings", "الإعدادات"), AppIcons::settings,
                                       new ErrorState(std::make_exception_ptr(std::runtime_error("x")), [] {})}}});
}

} // namespace

// Kept by hand: the compiler does not notice when a page value is left out of this list.
QList<Page> pages()
{
    return {Page::desk, Page::controls, Page::form, Page::tabs, Page::till, Page::checkout};
}

// The names are fixed and do not depend on the language. The switch has no default, so a compiler
// that checks enum switches can point out a missing case.
QString nameOf(Page page)
{
    switch (page) {
    case Page::desk:
        return QStringLiteral("desk");
    case Page::controls:
        return QStringLiteral("controls");
    case Page::form:
        return QStringLiteral("form");
    case Page::tabs:
        return QStringLiteral("tabs");
    case Page::till:
        return QStringLiteral("till");
    case Page::checkout:
        return QStringLiteral("checkout");
    }
    // Reached only by a value outside the cases above, which gets an empty name.
    return {};
}

// Without a parent the caller owns the result and must delete it or place it in a layout.
QWidget *build(Page page, const QLocale &locale, QWidget *parent)
{
    // Any language other than English selects the Arabic texts, so a French locale gives Arabic
    // too.
    const Words w{locale.language() == QLocale::English};
    // Stays null for a value that no case handles, and is then returned as null.
    QWidget *built = nullptr;
    switch (page) {
    case Page::desk:
        built = deskPage(w);
        break;
    case Page::controls:
        built = controlsPage(w);
        break;
    case Page::form:
        built = formPage(w);
        break;
    case Page::tabs:
        built = tabsPage(w);
        break;
    case Page::till:
        built = new TillPage(w.english);
        break;
    case Page::checkout:
        built = new CheckoutPage(w.english);
        break;
    }
    // The builders take no parent, so it is set here. Changing the parent hides a widget, so if
    // the parent is already on screen the caller has to show the page.
    if (built && parent)
        built->setParent(parent);
    return built;
}

} // namespace Gallery
