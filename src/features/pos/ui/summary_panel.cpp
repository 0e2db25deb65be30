#include "features/pos/ui/summary_panel.h"

#include "core/auth/session_cubit.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/fmt.h"
#include "core/utils/watch.h"
#include "core/widgets/after_paint.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/key_bindings.h"
#include "core/widgets/script_name.h"
#include "features/contacts/ui/contact_picker.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/checkout_figures.h"
#include "features/pos/texts.h"
#include "features/pos/ui/summary_parts.h"
#include "features/pos/ui/summary_payment.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kColumnBackground = AppColors::rgb(0xF8FAFC);
constexpr double kColumnShare = 0.27;
constexpr int kFinishHeight = 56;
const QString kSupplier = QStringLiteral("supplier");
const QString kSalesDiscount = QStringLiteral("sales.discount");

bool isWalkIn(const json::object &contact)
{
    const json::value *flag = Json::find(contact, "is_walk_in");
    return flag && flag->is_bool() && flag->get_bool();
}

} // namespace

int SummaryPanel::columnWidth(int windowWidth)
{
    return std::clamp(int(std::lround(kColumnShare * windowWidth)), kMinWidth, kMaxWidth);
}

SummaryPanel::SummaryPanel(CartCubit &cart, Params params, QWidget *parent)
    : QWidget(parent), m_cart(cart), m_params(std::move(params))
{
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, kColumnBackground);
    setPalette(look);

    // The parts stand on a body the panel sizes itself. Every scan changes the bill and the
    // payment figures; told through a layout, each change laid out the whole till again before
    // the scanned line could be drawn. The panel's own size comes from the window (fitWidth)
    // and from the row it stands in, never from its parts.
    m_body = new QWidget(this);
    auto *outer = new QVBoxLayout(m_body);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(10);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 4);
    column->setSpacing(12);

    ClientTile::Params client;
    client.onPick = [this] { pickClient(); };
    m_client = new ClientTile(client, content);
    ScriptName::set(m_client, QStringLiteral("chooseContact"));
    column->addWidget(m_client);

    m_total = new TotalCard(content);
    ScriptName::set(m_total, QStringLiteral("billTotal"));
    column->addWidget(m_total);

    m_discount = new DiscountButton([this] { discount(); }, content);
    column->addWidget(m_discount);

    SummaryPayment::Params pay;
    pay.onSubmit = [this] { finish(); };
    m_payment = new SummaryPayment(pay, content);
    column->addWidget(m_payment);

    AppField::Params notes;
    // Worded by `render` in the screen's language; given here so the field has a label.
    notes.label = QStringLiteral("Notes");
    notes.icon = AppIcons::notes;
    notes.maxLines = 2;
    notes.keyboardType = AppField::KeyboardType::multiline;
    notes.onChanged = [this](const QString &text) { m_cart.setNotes(text); };
    m_notes = new AppField(notes, content);
    column->addWidget(m_notes);

    m_print = new PrintToggle({}, content);
    column->addWidget(m_print);
    column->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);

    AsyncButton::Params finishing;
    finishing.icon = AppIcons::checkCircle;
    finishing.shortcut = QStringLiteral("F12");
    m_finish = new AsyncButton(finishing, m_body);
    m_finish->setFixedHeight(kFinishHeight);
    ScriptName::set(m_finish, QStringLiteral("finish"));
    auto *foot = new QVBoxLayout();
    foot->setContentsMargins(12, 0, 12, 0);
    foot->addWidget(m_finish);
    outer->addLayout(foot);

    using namespace PhysicalKey;
    m_keys = new KeyBindings(this, {
                                       {KeyCombo(F4), [this] { pickClient(); }},
                                       {KeyCombo(F5), [this] { setMethod("cash"); }},
                                       {KeyCombo(F6), [this] { setMethod("card"); }},
                                       {KeyCombo(F7), [this] { setMethod("wallet"); }},
                                       {KeyCombo(F8), [this] { setMethod("instapay"); }},
                                       {KeyCombo(F9), [this] { togglePrint(); }},
                                       {KeyCombo(F10), [this] { discount(); }},
                                       {KeyCombo(F12), [this] { finish(); }},
                                       {KeyCombo(Enter, {.ctrl = true}), [this] { finish(); }},
                                       {KeyCombo(NumpadEnter, {.ctrl = true}), [this] { finish(); }},
                                   });

    // A scan's line is drawn with the new total beside it; the rest of the bill follows in the
    // next frame, and the payment rows, notes and finish button after it: the cashier reads the
    // total before anything below it, and laying the bill out would hold the line back. A bill
    // come to nought (the sale done, the cart emptied) is shown at once: it starts the payment
    // rows again, which must be seen to happen even when the next scan follows before the next
    // frame.
    m_afterLine = new AfterPaint(this, [this] { renderBill(); });
    m_afterBill = new AfterPaint(this, [this] { renderPayment(); }, 2);
    watch(&m_cart, this, [this](const CartState &state) {
        if (state.totals().total() == 0) {
            render();
        } else {
            m_total->showTotal(state);
            m_afterLine->request();
            m_afterBill->request();
        }
    });
    // A cashier switch at the till changes who may give a discount.
    followHolder<SessionCubit>(this, &AppScope::sessionCubit, [this](SessionCubit *) { render(); });
    // The print settings are the device's: read once the panel knows its services, and heard
    // again whenever they are saved, so a printer set up while the till is open prints the next
    // sale without a restart.
    followScope(this, [this, following = false](AppScope *scope) mutable {
        if (following || supplierSide() || !scope || !scope->services() || !scope->services()->printer)
            return;
        following = true;
        watch(&scope->services()->printer->settingsNotifier(), this,
              [this](const std::shared_ptr<const PrintSettings> &settings) {
                  if (settings)
                      followPrintSettings(*settings);
              });
        loadPrintSettings();
    });
}

SummaryPanel::~SummaryPanel() = default;

bool SummaryPanel::supplierSide() const
{
    return m_params.contactType == kSupplier;
}

DiscountButton *SummaryPanel::discountButton() const
{
    return m_discount->isHidden() ? nullptr : m_discount;
}

bool SummaryPanel::mayDiscount() const
{
    return m_cart.purchase() || can(this, kSalesDiscount);
}

void SummaryPanel::render()
{
    renderBill();
    renderPayment();
}

void SummaryPanel::settleRender()
{
    m_afterLine->flush();
    m_afterBill->flush();
}

void SummaryPanel::renderBill()
{
    if (m_afterLine)
        m_afterLine->settled();
    const PosTexts words(l10nOf(this));
    const CartState &state = m_cart.state();

    ClientTile::Params client;
    client.contact = state.contact();
    client.placeholder = supplierSide() ? words.payChooseSupplier() : words.sumWalkIn();
    client.onPick = [this] { pickClient(); };
    if (state.contact())
        client.onClear = [this] { m_cart.setContact(std::nullopt); };
    m_client->setParams(client);

    m_total->setState(state);
    m_discount->setVisible(mayDiscount());
    m_discount->setDiscount(state.totals().discount());
}

void SummaryPanel::renderPayment()
{
    if (m_afterBill)
        m_afterBill->settled();
    const PosTexts words(l10nOf(this));
    const CartState &state = m_cart.state();

    SummaryPayment::Params pay;
    pay.total = state.totals().total();
    pay.hasContact = state.contact() && !isWalkIn(*state.contact());
    pay.purchase = m_cart.purchase();
    pay.onSubmit = [this] { finish(); };
    m_payment->setParams(pay);

    m_notes->setLabel(words.sumNotes());
    // The field keeps what is typed into it, but a cart that dropped or replaced its notes (a
    // completed sale, a held or resumed cart) must not leave the last customer's note on show,
    // to be sent with the next invoice at the next keystroke.
    const QString cartNotes = state.notes().value_or(QString());
    if (!m_notes->editor()->hasFocus() && m_notes->text() != cartNotes)
        m_notes->setText(cartNotes);

    PrintToggle::Params print;
    if (supplierSide())
        print.label = words.sumPrintStickers();
    print.icon = supplierSide() ? AppIcons::qrCode : AppIcons::print;
    print.value = m_printAfterSale;
    print.onChanged = [this](bool value) {
        m_printAfterSale = value;
        render();
    };
    m_print->setParams(print);

    m_finish->setLabel(m_params.finishLabel.value_or(words.sumComplete()));
    if (state.isEmpty())
        m_finish->setOnPressed(nullptr);
    else
        m_finish->setOnPressed([this]() -> QCoro::Task<> { return finish(); });
}

void SummaryPanel::setMethod(const char *method)
{
    settleRender();
    if (m_payment->isVisible())
        m_payment->setMethod(QString::fromLatin1(method));
}

void SummaryPanel::togglePrint()
{
    m_printAfterSale = !m_printAfterSale;
    render();
}

QCoro::Task<> SummaryPanel::finish()
{
    // The payment rows read the total they were last given.
    settleRender();
    if (m_busy || m_cart.state().isEmpty())
        co_return;
    std::optional<PaymentResult> result = m_payment->result();
    if (!result)
        co_return;
    m_busy = true;
    result->autoPrint = m_printAfterSale;
    QPointer<SummaryPanel> self(this);
    // Held by value: the screen may hand the panel a new callback while this one runs.
    const OnFinish onFinish = m_params.onFinish;
    std::exception_ptr failure;
    try {
        if (onFinish) {
            QCoro::Task<> running = onFinish(std::move(*result));
            co_await std::move(running);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (failure)
        showError(this, failure);
}

QCoro::Task<> SummaryPanel::pickClient()
{
    QPointer<SummaryPanel> self(this);
    QCoro::Task<std::optional<json::object>> picking = pickContact(this, m_params.contactType);
    std::optional<json::object> picked = co_await std::move(picking);
    if (self && picked)
        m_cart.setContact(std::move(picked));
}

QCoro::Task<> SummaryPanel::discount()
{
    if (!mayDiscount())
        co_return;
    const AppLocalizations *texts = &l10nOf(this);
    const CartState &state = m_cart.state();
    const double subtotal = state.totals().subtotal();
    PromptOptions options;
    options.number = true;
    options.required = false;
    options.initial = CheckoutFigures::discountInitialText(state.discount());
    options.helper = PosTexts(*texts).editMaxDiscount(Fmt::money(subtotal));
    options.validator = [texts, subtotal](const QString &text) {
        return CheckoutFigures::discountRefusal(*texts, text, subtotal);
    };
    QPointer<SummaryPanel> self(this);
    QCoro::Task<std::optional<QString>> asking = promptDialog(this, PosTexts(*texts).sumInvoiceDiscount(), options);
    const std::optional<QString> typed = co_await std::move(asking);
    if (self && typed)
        m_cart.setDiscount(CheckoutFigures::discountOf(*typed));
}

QCoro::Task<> SummaryPanel::loadPrintSettings()
{
    if (supplierSide())
        co_return;
    const AppScope *scope = scopeOf(this);
    if (!scope || !scope->services() || !scope->services()->printer)
        co_return;
    QPointer<SummaryPanel> self(this);
    std::optional<PrintSettings> settings;
    try {
        QCoro::Task<PrintSettings> reading = scope->services()->printer->settings();
        settings = co_await std::move(reading);
    } catch (...) {
        // Settings that cannot be read leave the box as it is: the receipt that needs them
        // reports the failure when it prints, and the till's toolbar when it reads them.
        co_return;
    }
    if (self)
        followPrintSettings(*settings);
}

void SummaryPanel::followPrintSettings(const PrintSettings &settings)
{
    // The box takes what the settings say whenever that changes (a printer set up, automatic
    // printing switched); a save that leaves it as it was, or the till shown again, keeps
    // the cashier's own F9 for the sales at hand.
    const bool says = settings.printsAfterSale();
    if (supplierSide() || m_settingsPrint == says)
        return;
    m_settingsPrint = says;
    m_printAfterSale = says;
    render();
}

bool SummaryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        fitWidth();
    return QWidget::eventFilter(watched, event);
}

void SummaryPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back to the till checks the box against the settings as they stand now; an F9
    // pressed for the sales at hand stays unless they changed.
    loadPrintSettings();
    if (window() != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    fitWidth();
}

QSize SummaryPanel::sizeHint() const
{
    return m_body->sizeHint();
}

QSize SummaryPanel::minimumSizeHint() const
{
    return m_body->minimumSizeHint();
}

void SummaryPanel::resizeEvent(QResizeEvent *event)
{
    m_body->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void SummaryPanel::fitWidth()
{
    if (m_window)
        setFixedWidth(columnWidth(m_window->width()));
}

void SummaryPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        render();
    // Words and fonts change what the parts ask for; the body does not tell the row.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
}
