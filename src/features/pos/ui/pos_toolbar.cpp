/*
 * Drives the till's tool buttons and the jobs behind them, chiefly kicking the cash drawer and
 * opening or closing a shift. The bar follows the cart, the session and, when full, the printer's
 * settings; a change in them ends in render(), which decides what is shown and enabled.
 * showShiftDialog() asks the server for the current shift and shows a ShiftSheet, which closes
 * that shift or opens a new one when there is none. The sheet's button hands its values to
 * shiftPost(), which sends the amount and pops the sheet. The drawer and shift dialogs need only a
 * widget inside a scope, so the till's F11 key takes the same path as the drawer button.
 */
#include "features/pos/ui/pos_toolbar.h"

#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/printing/print_settings.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/json.h"
#include "core/utils/number_input.h"
#include "core/utils/watch.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/texts.h"
#include "core/widgets/write_doubts.h"
#include "features/auth/ui/switch_user_dialog.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/shift_calls.h"
#include "features/pos/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The spacer in ShiftSheet is 48 narrower, 392, because the column adds a margin of 24 on either
// side.
constexpr int kShiftSheetWidth = 440;
// The smallest difference, short or over, that is shown in red.
constexpr double kShiftRedFrom = 0.01;
// Differences are money in doubles: 0.01 may arrive as 0.0099999.
constexpr double kShiftCompareSlack = 0.000001;

const QString kShiftsManage = QStringLiteral("shifts.manage");
const QString kShiftsViewExpected = QStringLiteral("shifts.view_expected");

QToolButton *toolButton(QWidget *parent, char16_t glyph, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    AppButtons::icon(button);
    button->setIcon(AppIcons::icon(glyph, AppColors::slate));
    return button;
}

// Opens or closes the shift with the counted amount; the sheet closes once the server agreed.
// Everything it needs is in its own frame: the sheet may be dismissed while the post runs.
// `shift` is the open shift being closed, none when opening one.
QCoro::Task<> shiftPost(ApiClient *api, std::optional<json::object> shift, std::optional<qint64> cashAccount,
                        double amount, UnsureWrite unsure, UnsureWrite::Ask ask, QString what,
                        QPointer<OverlayRoute> route)
{
    // Having a shift or not decides the whole request: the path, the name of the amount and
    // whether an account is sent.
    const bool open = shift.has_value();
    json::object body;
    json::object about;
    if (open) {
        body["closing_amount"] = amount;
        // The shift travels beside the body, not in it. The check run after a doubtful write reads
        // it back to learn which shift was being closed; none there means an opening.
        about[ShiftCalls::kClosing] = *shift;
    } else {
        // Without a default cash account the key is still sent, with an explicit null.
        body["account_id"] = cashAccount ? json::value(*cashAccount) : json::value(nullptr);
        body["opening_amount"] = amount;
    }
    const QString path = QString::fromLatin1(open ? ShiftCalls::kClosePath : ShiftCalls::kOpenPath);
    // The sending lambda owns copies of the path and body, so it does not depend on the sheet's
    // fields. `api` is a plain pointer: the client has to outlive the post.
    QCoro::Task<UnsureWrite::Result> posting =
        unsure.sendOnce([api, path, body] { return api->post(path, json::value(body)); },
                        {.body = body, .what = what, .amount = amount, .about = about}, std::move(ask));
    const UnsureWrite::Result result = co_await std::move(posting);
    // A write kept back or abandoned leaves the sheet open with its amount. Other outcomes go on
    // to close it, unless it was dismissed in the meantime, which the guarded pointer tells.
    if (!route || result.outcome == UnsureWrite::Outcome::keptBack || result.outcome == UnsureWrite::Outcome::abandoned)
        co_return;
    // An amount the server already had closes the sheet like a fresh one, but the user is told so.
    if (result.outcome == UnsureWrite::Outcome::alreadySaved)
        toast(route, WidgetsTexts(l10nOf(route)).unsureAlreadySaved());
    route->pop(true);
}

// The button's handler is an ordinary function that must return a task on each path; this one is
// finished as soon as it starts.
QCoro::Task<> nothingToDo()
{
    co_return;
}

// The sheet's content: it rebuilds its expected and difference lines on every edit.
class ShiftSheet final : public QWidget
{
public:
    // Whether `shift` is given settles what the sheet does: close that shift, or open a new one.
    // The texts come from `language`, because the sheet has no parent yet while it is built.
    ShiftSheet(ApiClient &client, std::optional<json::object> shift, bool mayViewExpected,
               std::optional<qint64> cashAccount, OverlayRoute *route, const QWidget *language)
        : m_open(shift.has_value()), m_mayView(mayViewExpected)
    {
        setObjectName(QStringLiteral("shiftSheet"));
        const PosTexts t(l10nOf(language));
        // Zero when opening a shift; renderDifference() returns before using it then.
        m_expected = shift ? Fmt::toDouble(Json::find(*shift, "expected")) : 0;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 20, 24, 20);
        column->setSpacing(12);
        // The sheet's width: the dialog takes what its content asks for.
        column->addItem(new QSpacerItem(kShiftSheetWidth - 48, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
        auto *title = new QLabel(m_open ? t.shiftClose() : t.shiftOpen(), this);
        title->setObjectName(QStringLiteral("title"));
        title->setFont(AppText::font(20, 700));
        column->addWidget(title);
        if (shift) {
            auto *opened = new QLabel(
                t.shiftOpened() + QStringLiteral(": ") + Fmt::dateTime(std::optional<QString>(Json::text(*shift, "opened_at"))),
                this);
            opened->setObjectName(QStringLiteral("opened"));
            column->addWidget(opened);
            if (m_mayView) {
                auto *expected = new QLabel(t.shiftExpected() + QStringLiteral(": ") + Fmt::money(m_expected), this);
                expected->setObjectName(QStringLiteral("expected"));
                expected->setFont(AppText::font(18, 700));
                column->addWidget(expected);
            }
        }
        // m_button is still null while this field is made; the lambda reads it only when the
        // amount is submitted. Going through click() makes submitting the field take the same path
        // as pressing the button.
        m_amount = new AppField({.label = m_open ? t.shiftCashNow() : t.shiftCashAtStart(),
                                 .onChanged = [this](const QString &) { renderDifference(); },
                                 .number = true,
                                 .autofocus = true,
                                 .decimals = 2,
                                 .allowSigned = false,
                                 .onSubmitted = [this](const QString &) { m_button->click(); }},
                                this);
        m_amount->setObjectName(QStringLiteral("amount"));
        column->addWidget(m_amount);
        m_difference = new QLabel(this);
        m_difference->setObjectName(QStringLiteral("difference"));
        m_difference->setFont(AppText::font(14, 700));
        m_difference->hide();
        column->addWidget(m_difference);
        m_differencePrefix = t.shiftDifference();

        QPointer<ShiftSheet> self(this);
        QPointer<OverlayRoute> closing(route);
        ApiClient *api = &client;
        const QString action = m_open ? t.shiftClose() : t.shiftOpen();
        // An ordinary lambda that returns shiftPost()'s task, not a coroutine itself: the captures
        // of a coroutine lambda stay in the lambda object, which goes with the button, whereas
        // parameters are kept in the coroutine's own frame.
        m_button = new AsyncButton({.label = action,
                                    .onPressed = [self, api, shift, cashAccount, closing, action]() -> QCoro::Task<> {
                                        // Read at the press, before anything is awaited. Text that
                                        // gives no number counts as 0.
                                        const double amount =
                                            self ? NumberInput::parse(self->m_amount->text()).value_or(0) : 0;
                                        // Named should the user be asked whether to send it again.
                                        const QString what = action + QStringLiteral(": ") + Fmt::money(amount);
                                        if (!self)
                                            return nothingToDo();
                                        // The user's id goes into the target, so the record of an
                                        // unsure write is kept under the user who pressed.
                                        const qint64 user = Json::integer(sessionOf(self).user(), "id");
                                        const UnsureWrite unsure = WriteDoubts::pressedOn(
                                            self, QString::fromLatin1(ShiftCalls::kKind), ShiftCalls::target(user),
                                            [api](const UnsureWrite::Subject &kept) {
                                                // Takes the shift from the kept subject, where
                                                // shiftPost() put it, and not from the captured
                                                // `shift`: what is checked is the write that was
                                                // left in doubt, which may have been an opening.
                                                const json::object *closed = Json::objectAt(kept.about, ShiftCalls::kClosing);
                                                return ShiftCalls::check(*api, closed ? std::optional<json::object>(*closed)
                                                                                      : std::nullopt);
                                            });
                                        return shiftPost(api, shift, cashAccount, amount, unsure, askSendAgain(self), what,
                                                         closing);
                                    },
                                    .color = m_open ? std::optional<QColor>(AppColors::red) : std::nullopt},
                                   this);
        m_button->setObjectName(QStringLiteral("submit"));
        column->addWidget(m_button);
    }

private:
    void renderDifference()
    {
        const QString text = m_amount->text().trimmed();
        // Without the right to see the expected amount the difference stays hidden too, since it
        // would give the figure away: 105 counted with a difference of 5 means 100 was expected. A
        // blank field hides it as well, so that it does not read as a shortage of the whole
        // amount.
        if (!m_open || !m_mayView || text.isEmpty()) {
            m_difference->hide();
            return;
        }
        const double counted = NumberInput::parse(text).value_or(0);
        // Counted less expected: 95 against 100 gives -5, a shortage, and 105 gives 5, a surplus.
        const double difference = counted - m_expected;
        m_difference->setText(m_differencePrefix + QStringLiteral(": ") + Fmt::money(difference));
        QPalette palette = m_difference->palette();
        palette.setColor(QPalette::WindowText, shiftDifferenceColor(difference));
        m_difference->setPalette(palette);
        m_difference->show();
    }

    bool m_open;
    bool m_mayView;
    double m_expected = 0;
    QString m_differencePrefix;
    AppField *m_amount = nullptr;
    QLabel *m_difference = nullptr;
    AsyncButton *m_button = nullptr;
};

} // namespace

QColor shiftDifferenceColor(double difference)
{
    // The sign does not matter: a surplus turns red like a shortage. With the slack, 0.0099999
    // becomes 0.0100009 and is red, while 0.004 becomes 0.004001 and stays green.
    return std::abs(difference) + kShiftCompareSlack >= kShiftRedFrom ? QColor(AppColors::red) : QColor(AppColors::Tone::green);
}

PosToolbar::PosToolbar(CartCubit &cart, bool full, QWidget *parent) : QWidget(parent), m_cart(cart), m_full(full)
{
    setObjectName(QStringLiteral("PosToolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_reprint = toolButton(this, AppIcons::print, "reprint");
    m_clear = toolButton(this, AppIcons::removeShoppingCart, "clear");
    m_drawer = toolButton(this, AppIcons::inbox, "drawer");
    m_shifts = toolButton(this, AppIcons::schedule, "shifts");
    m_switch = toolButton(this, AppIcons::people, "switchCashier");
    for (QToolButton *button : {m_reprint, m_clear, m_drawer, m_shifts, m_switch})
        row->addWidget(button);

    connect(m_reprint, &QToolButton::clicked, this, [this] {
        // The invoice is looked up at the press, so it is the cart's latest one and not the one
        // from when the bar was made.
        if (const std::optional<json::object> &invoice = m_cart.state().lastInvoice())
            Uncaught::detach(PrintActions(this).printInvoice(*invoice));
    });
    connect(m_clear, &QToolButton::clicked, this, &PosToolbar::clearWithUndo);
    connect(m_drawer, &QToolButton::clicked, this, [this] { Uncaught::detach(openDrawerManually(this)); });
    connect(m_shifts, &QToolButton::clicked, this, [this] { Uncaught::detach(showShiftDialog(this)); });
    connect(m_switch, &QToolButton::clicked, this, [this] { Uncaught::detach(showSwitchUserDialog(this)); });

    watch(&m_cart, this, [this](const CartState &) { render(); });
    // A cashier switch changes who may open shifts.
    followHolder<SessionCubit>(this, &AppScope::sessionCubit, [this](SessionCubit *) { render(); });
    // Only the full bar follows the printer, as the short one does not show the drawer button.
    if (m_full) {
        followScope(this, [this, following = false](AppScope *scope) mutable {
            // The scope may be reported more than once, or before its services are there. The flag
            // is kept inside the mutable lambda and set only once a printer is found, so the
            // settings are watched a single time.
            if (following || !scope || !scope->services() || !scope->services()->printer)
                return;
            following = true;
            PrinterService &printer = *scope->services()->printer;
            watch(&printer.settingsNotifier(), this, [this](const std::shared_ptr<const PrintSettings> &settings) {
                // Missing settings count as no drawer, so the button stays hidden until they
                // arrive.
                m_drawerOn = settings && settings->cashDrawer;
                render();
            });
            // The drawer button waits for the device's settings; reading them publishes them.
            Uncaught::detach(printer.settings());
        });
    }
    // Both need all five buttons to exist, so they come last: the buttons are made without
    // tooltips and with nothing yet hidden or disabled.
    retranslate();
    render();
}

// Works everything out from the present state and remembers nothing, so the watchers may call it
// in any order. Clearing is greyed out on an empty cart but not hidden; like the cashier switch,
// it is there on the short bar too.
void PosToolbar::render()
{
    const CartState &state = m_cart.state();
    m_reprint->setVisible(m_full && state.lastInvoice().has_value());
    m_clear->setEnabled(!state.isEmpty());
    m_drawer->setVisible(m_full && m_drawerOn);
    m_shifts->setVisible(m_full && can(this, kShiftsManage));
}

void PosToolbar::retranslate()
{
    const PosTexts t(l10nOf(this));
    m_reprint->setToolTip(t.toolReprint() + QStringLiteral(" ") + t.toolLastInvoice());
    m_clear->setToolTip(t.toolClear());
    m_drawer->setToolTip(t.toolOpenDrawer() + QStringLiteral("  (F11)"));
    m_shifts->setToolTip(t.toolShifts());
    m_switch->setToolTip(t.toolSwitchCashier());
}

void PosToolbar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the tooltips depend on the language, so a change of locale needs no render().
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}

void PosToolbar::clearWithUndo()
{
    // An empty cart would otherwise get a toast offering to undo nothing.
    if (m_cart.state().isEmpty())
        return;
    // A copy, taken before clear(): a reference to the cart's state could not be relied on to keep
    // the old lines.
    const CartState kept = m_cart.state();
    m_cart.clear();
    const PosTexts t(l10nOf(this));
    QPointer<CartCubit> cart(&m_cart);
    // The guarded restore: once a sale completed after the clearing, the kept lines must not
    // come back ready to be sold twice.
    toast(this, t.toolCleared(), {ToastAction(t.cartUndo(), [cart, kept] {
                                      // The button can be pressed after the cart has gone, so the
                                      // cart is guarded and the kept state is held by the lambda
                                      // itself.
                                      if (cart)
                                          cart->undoTo(kept);
                                  }, AppIcons::undo)});
}

QCoro::Task<> openDrawerManually(QWidget *context)
{
    AppScope *scope = scopeOf(context);
    if (!scope || !scope->services() || !scope->services()->printer)
        co_return;
    QPointer<QWidget> self(context);
    // Taken before the await, so the audit entry can be posted even when the widget has gone while
    // the drawer was opening.
    AppServices &services = *scope->services();
    try {
        QCoro::Task<void> kicking = services.printer->openDrawer();
        co_await std::move(kicking);
    } catch (...) {
        // The return below comes before the audit post, so a drawer that failed to open leaves no
        // entry. With the widget gone there is nowhere to show the error, and it is dropped.
        if (self)
            showError(self, std::current_exception());
        co_return;
    }
    // The audit trail is the server's business: nobody waits for it and its failure is not the
    // cashier's.
    [](ApiClient &client) -> QCoro::Task<> {
        // The client is a parameter and not a capture because this lambda object is destroyed at
        // the end of the statement, while the post is still running; parameters are kept in the
        // coroutine's frame.
        try {
            QCoro::Task<json::object> posting = client.post(QStringLiteral("/audit/drawer"));
            co_await std::move(posting);
        } catch (...) {
        }
    }(*services.api);
}

QCoro::Task<> showShiftDialog(QWidget *context)
{
    AppScope *scope = scopeOf(context);
    if (!scope || !scope->services() || !scope->services()->api)
        co_return;
    QPointer<QWidget> self(context);
    ApiClient &client = *scope->services()->api;
    std::optional<json::object> shift;
    try {
        QCoro::Task<json::object> reading = client.get(QString::fromLatin1(ShiftCalls::kCurrentPath));
        const json::object reply = co_await std::move(reading);
        // A reply whose "data" is missing, null or otherwise no object means that no shift is
        // open, and the sheet then offers to open one.
        if (const json::value *data = reply.if_contains("data"); data && data->is_object())
            shift = data->as_object();
    } catch (...) {
        // Without an answer it is not known whether to open or close, so the error is shown and no
        // sheet appears.
        if (self)
            showError(self, std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    // Read after the await, so the rights and the cash account are those of the user signed in
    // when the sheet opens, not when the button was pressed.
    const Session session = sessionOf(self);
    const bool mayView = session.can(kShiftsViewExpected);
    const std::optional<qint64> cashAccount = session.defaultCashAccountId();
    QWidget *language = self;
    QCoro::Task<std::optional<bool>> sheet = showAdaptiveSheet<bool>(
        self,
        [&client, shift, mayView, cashAccount, language](OverlayRoute &route) -> QWidget * {
            return new ShiftSheet(client, shift, mayView, cashAccount, &route, language);
        },
        kShiftSheetWidth);
    co_await std::move(sheet);
}
