/*
 * Holds the store's payment rules as an ordered list and draws it as columns of cards. The
 * controls in a card refer to their method by key and pass edits to change() or remove(), which
 * alter m_rules, redraw the board where needed and hand the whole map to the owner's callback. A
 * redraw replaces the board with a new one, so the switch, reference and delete controls put their
 * edits off to the event loop. Loading the used keys and picking an icon are coroutines that check
 * the editor still exists before they go on.
 */
#include "features/settings/ui/store/payment_methods_editor.h"

#include "core/auth/session.h"
#include "core/l10n/invoice_labels.h"
#include "core/network/api_client.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "features/settings/data/payment_icons.h"
#include "features/settings/ui/store/texts.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

namespace Model = PaymentMethodsModel;

constexpr int kMethodNameMax = 40;
constexpr int kIconTile = 44;
constexpr int kIconGap = 8;
constexpr int kIconDialogWidth = 420;

QString methodKeyOf(std::string_view key)
{
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

QToolButton *methodIconButton(char16_t glyph, const QColor &color, const QString &tip)
{
    auto *button = new QToolButton;
    button->setIcon(AppIcons::icon(glyph, color));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The session is read here and not kept, so the caller may pass a temporary one; the ApiClient is
// kept by reference and has to outlive the editor. The first render() draws cards without delete
// buttons, since m_used is still unset.
PaymentMethodsEditor::PaymentMethodsEditor(ApiClient &api, const Session &session, const QString &languageCode,
                                           std::shared_ptr<Clock> clock, OnChanged onChanged, QWidget *parent)
    : QWidget(parent), m_api(api), m_cashAccounts(session.cashAccounts()), m_clock(std::move(clock)),
      m_onChanged(std::move(onChanged)), m_rules(Model::initialRules(session, languageCode))
{
    setObjectName(QStringLiteral("paymentMethodsEditor"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(Model::kCardGap);
    render();
    // The owner hears the map once the editor is on screen, then after every change.
    QTimer::singleShot(0, this, [this] { report(); });
    // QCoro starts the coroutine at once and lets it run on after the returned task is dropped. It
    // redraws the board when the keys arrive.
    loadUsed();
}

PaymentMethodsEditor::~PaymentMethodsEditor() = default;

QWidget *PaymentMethodsEditor::card(const QString &key) const
{
    // The search starts at m_board, not at the editor: a replaced board stays a child of the
    // editor until deleteLater() takes effect, and its cards bear the same object names.
    return m_board ? m_board->findChild<QWidget *>(QStringLiteral("method_") + key) : nullptr;
}

// Gives -1 for an unknown key. Positions shift when a method is removed, so callbacks hold the key
// and look the position up when they run.
int PaymentMethodsEditor::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_rules.size(); ++i)
        if (m_rules[i].key == key)
            return int(i);
    return -1;
}

void PaymentMethodsEditor::report()
{
    if (m_onChanged)
        m_onChanged(Model::reported(m_rules));
}

// A key that is no longer in the list is ignored, which covers an edit that was queued before its
// method was deleted. Pass redraw as false for edits from a text field: a redraw would replace the
// field under the cursor. The owner is told in both cases.
void PaymentMethodsEditor::change(const QString &key, const MethodRule::Changes &changes, bool redraw)
{
    const int index = indexOf(key);
    if (index < 0)
        return;
    m_rules[index].rule = m_rules[index].rule.copyWith(changes);
    if (redraw)
        render();
    report();
}

void PaymentMethodsEditor::remove(const QString &key)
{
    const int index = indexOf(key);
    if (index < 0)
        return;
    m_rules.removeAt(index);
    render();
    report();
}

void PaymentMethodsEditor::addMethod()
{
    QStringList keys;
    for (const Model::Entry &entry : m_rules)
        keys << entry.key;
    const QString key = newMethodKey(keys, *m_clock);
    m_rules.append({key, Model::newMethodRule()});
    // Set before render(), which looks for this key while it builds the cards and gives the new
    // name field the focus.
    m_focusKey = key;
    render();
    report();
}

// An unset m_used and an empty one differ. Unset, because the request is running, failed or gave
// no "data" array, means no delete buttons; an empty set means each custom method can be deleted.
// A method whose key is in the set gets a disabled button that explains why.
QCoro::Task<> PaymentMethodsEditor::loadUsed()
{
    QPointer<PaymentMethodsEditor> self(this);
    std::optional<QSet<QString>> used;
    try {
        QCoro::Task<json::object> loading = m_api.get(QStringLiteral("/payments/used-methods"));
        const json::object reply = co_await std::move(loading);
        if (const json::array *keys = Json::arrayAt(reply, "data")) {
            used.emplace();
            for (const json::value &key : *keys)
                if (key.is_string())
                    used->insert(Json::qstr(key.get_string()));
        }
    } catch (...) {
        // Without the used keys no custom method offers deletion; nothing else depends on them.
    }
    if (!self || !used)
        co_return;
    m_used = std::move(used);
    render();
}

// The key is taken by value because it must last through the wait for the dialog. The index found
// here serves just to read the current icon; change() searches again, as the list may have altered
// meanwhile.
QCoro::Task<> PaymentMethodsEditor::chooseIcon(QString key)
{
    QPointer<PaymentMethodsEditor> self(this);
    const int index = indexOf(key);
    if (index < 0)
        co_return;
    QCoro::Task<std::optional<QString>> picking = pickPaymentIcon(this, m_rules[index].rule.icon);
    const std::optional<QString> chosen = co_await std::move(picking);
    if (!self || !chosen)
        co_return;
    change(key, {.icon = *chosen});
}

void PaymentMethodsEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The card texts are fixed when the cards are made, so a new language needs a new board. The
    // comparison skips locale events that leave the language as it was.
    if (event->type() == QEvent::LocaleChange && m_board && l10nOf(this).language() != m_language)
        render();
}

// From here a redraw comes only when the new width gives another column count, so dragging the
// window edge within one layout keeps the cards and the text being typed.
void PaymentMethodsEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (Model::columnsFor(width()) != m_columns)
        render();
}

void PaymentMethodsEditor::render()
{
    m_language = l10nOf(this).language();
    const SettingsStoreTexts texts(l10nOf(this));
    m_columns = Model::columnsFor(width());
    QStringList keys;
    for (const Model::Entry &entry : m_rules)
        keys << entry.key;
    const QList<QStringList> placed = Model::placeCards(keys, m_columns);

    // The old board is deleted later, not now: a click on its own Add button reaches this point
    // through addMethod(), and the button's signal is still being delivered. Hiding it at once
    // keeps the two boards from showing together.
    if (m_board) {
        m_row->removeWidget(m_board);
        m_board->hide();
        m_board->deleteLater();
    }
    m_board = new QWidget(this);
    auto *columns = new QHBoxLayout(m_board);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(Model::kCardGap);
    QWidget *focus = nullptr;
    for (int c = 0; c < placed.size(); ++c) {
        auto *column = new QVBoxLayout;
        column->setSpacing(Model::kCardGap);
        // The Add button belongs to the board, so a redraw makes a new one and m_add has to be
        // read afresh after it.
        if (c == 0) {
            m_add = new QPushButton(texts.addMethod());
            ScriptName::set(m_add, QStringLiteral("addMethod"));
            m_add->setIcon(AppIcons::icon(AppIcons::add, AppColors::brand));
            m_add->setFixedHeight(Model::kAddButtonHeight);
            AppButtons::secondary(m_add);
            connect(m_add, &QPushButton::clicked, this, &PaymentMethodsEditor::addMethod);
            column->addWidget(m_add);
        }
        for (const QString &key : placed[c]) {
            QWidget *made = makeCard(indexOf(key));
            column->addWidget(made);
            if (key == m_focusKey)
                focus = made->findChild<AppField *>(QStringLiteral("name"));
        }
        column->addStretch(1);
        columns->addLayout(column, 1);
    }
    m_row->addWidget(m_board);
    if (focus) {
        // Only the first showing of the new method's name takes the focus.
        m_focusKey.clear();
        // The focus is set from the event loop, after the board is in place. A further redraw
        // could delete the field before then, hence the guarded pointer.
        QPointer<AppField> field(static_cast<AppField *>(focus));
        QTimer::singleShot(0, this, [field] {
            if (field && field->editor())
                field->editor()->setFocus();
        });
    }
}

// The index must be valid; render() takes it from indexOf() on a key of the same list. The rule
// reference holds just while the card is built, because later edits change m_rules, so the
// callbacks capture the key by value.
QWidget *PaymentMethodsEditor::makeCard(int index)
{
    const SettingsStoreTexts texts(l10nOf(this));
    const QString key = m_rules[index].key;
    const MethodRule &rule = m_rules[index].rule;
    const bool cash = key == methodKeyOf(PaymentMethod::kCash);
    const bool custom = !isBuiltinMethod(key);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("method_") + key);
    QColor edge = rule.enabled ? AppColors::brand : AppColors::border;
    if (rule.enabled)
        edge.setAlphaF(0.4);
    // The border colour is written with its alpha: 0.4 gives 66 as the first hex pair. The
    // selector names this card because QLabel is a QFrame too, and a bare QFrame rule would draw a
    // box around the title.
    card->setStyleSheet(QStringLiteral("QFrame#method_%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                            .arg(key, edge.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    QToolButton *icon = methodIconButton(paymentIcon(key, rule.icon), rule.enabled ? AppColors::brand : AppColors::slate,
                                         texts.chooseIcon());
    ScriptName::set(icon, QStringLiteral("icon:") + key);
    connect(icon, &QToolButton::clicked, this, [this, key] { chooseIcon(key); });
    header->addWidget(icon);
    if (custom) {
        auto *name = new AppField({.text = rule.name,
                                   .onChanged = [this, key](const QString &text) { change(key, {.name = text}, false); },
                                   .hint = texts.methodName()});
        name->setObjectName(QStringLiteral("name"));
        name->lineEdit()->setMaxLength(kMethodNameMax);
        name->lineEdit()->setPlaceholderText(texts.methodName());
        header->addWidget(name, 1);
    } else {
        auto *title = new QLabel(InvoiceLabels::method(l10nOf(this), key));
        title->setObjectName(QStringLiteral("title"));
        title->setFont(AppText::font(15, 700));
        header->addWidget(title, 1);
    }
    auto *toggle = new AppSwitch;
    toggle->setObjectName(QStringLiteral("switch"));
    toggle->setChecked(rule.enabled);
    toggle->setEnabled(!cash);
    connect(toggle, &AppSwitch::toggled, this, [this, key](bool on) {
        // Drawn again from the event loop: the switch that reported the change is in the card.
        QTimer::singleShot(0, this, [this, key, on] { change(key, {.enabled = on}); });
    });
    header->addWidget(toggle);
    if (custom && m_used) {
        const bool used = m_used->contains(key);
        QToolButton *remove = methodIconButton(AppIcons::deleteOutline, used ? AppColors::faint : AppColors::red,
                                               used ? texts.alreadyUsed() : texts.deleteTip());
        remove->setObjectName(QStringLiteral("delete"));
        remove->setEnabled(!used);
        // The explicit this-> is needed: the local button variable hides the method of the same
        // name.
        connect(remove, &QToolButton::clicked, this,
                [this, key] { QTimer::singleShot(0, this, [this, key] { this->remove(key); }); });
        header->addWidget(remove);
    }
    column->addLayout(header);

    if (rule.enabled && !cash) {
        auto *reference = new SegmentedChoice({{methodKeyOf(MethodRule::kReferenceNone), texts.noReference()},
                                               {methodKeyOf(MethodRule::kReferenceOptional), texts.optional()},
                                               {methodKeyOf(MethodRule::kReferenceRequired), texts.requiredReference()}},
                                              rule.reference);
        reference->setObjectName(QStringLiteral("reference"));
        // The tint alone marks the choice here; the check's room goes to the words.
        reference->setCheckMark(false);
        connect(reference, &SegmentedChoice::chosen, this, [this, key](const QString &value) {
            QTimer::singleShot(0, this, [this, key, value] { change(key, {.reference = value}); });
        });
        column->addWidget(reference);
        // The caption field is there when a reference is asked for; picking another choice redraws
        // the board, which adds or drops the field.
        if (rule.reference != methodKeyOf(MethodRule::kReferenceNone)) {
            auto *caption = new AppField({.label = texts.whatToAsk(),
                                          .text = rule.label,
                                          .onChanged = [this, key](const QString &text) {
                                              // The rule takes the trimmed text while the field
                                              // keeps what was typed: "Ref " is stored as "Ref".
                                              // Redrawing here would take away the space before
                                              // the next word could follow.
                                              change(key, {.label = text.trimmed()}, false);
                                          },
                                          .hint = defaultReferenceLabel(l10nOf(this), key)});
            caption->setObjectName(QStringLiteral("caption"));
            column->addWidget(caption);
        }
        QList<AppDropdown::Item> items{{texts.automatic(), std::nullopt}};
        // Tells whether the rule's account is among those offered. With accounts 3 and 5 and a
        // rule that holds 7, it stays false and the dropdown shows the automatic item; m_rules
        // keeps 7 until the user picks something. An unset account leaves it false too, with the
        // same item shown.
        bool known = false;
        for (const json::object &account : m_cashAccounts) {
            const std::optional<qint64> id = Session::idOf(Json::find(account, "id"));
            if (!id)
                continue;
            items.append({Json::text(account, "name"), id});
            known = known || id == rule.accountId;
        }
        auto *account = new AppDropdown({.label = texts.moneyGoesTo(),
                                         .items = items,
                                         .selected = known ? rule.accountId : std::nullopt,
                                         .onChanged = [this, key](const AppDropdown::Value &value) {
                                             change(key, {.accountId = value}, false);
                                         }});
        account->setObjectName(QStringLiteral("account"));
        column->addWidget(account);
    }
    return card;
}

QCoro::Task<std::optional<QString>> pickPaymentIcon(QWidget *context, std::optional<QString> current)
{
    const SettingsStoreTexts texts(l10nOf(context));
    // Zero stands for no stored icon. The tiles are compared by glyph, so entries that share a
    // glyph with the stored icon are highlighted along with it.
    const char16_t chosenGlyph = current ? PaymentIcons::glyphFor(*current) : char16_t(0);
    QCoro::Task<std::optional<QString>> dialog =
        showAppDialog<QString>(context, [texts, chosenGlyph](OverlayRoute &route) -> QWidget * {
            auto *grid = new QWidget;
            grid->setObjectName(QStringLiteral("iconGrid"));
            auto *flow = new FlowLayout(grid, kIconGap, kIconGap);
            for (const PaymentIcons::Entry &entry : PaymentIcons::table()) {
                auto *tile = new QToolButton;
                const QString key = entry.key.toString();
                ScriptName::set(tile, QStringLiteral("iconTile:") + key);
                tile->setFixedSize(kIconTile, kIconTile);
                tile->setIcon(AppIcons::icon(entry.glyph, AppColors::slate));
                tile->setIconSize(QSize(24, 24));
                tile->setCursor(Qt::PointingHandCursor);
                const bool chosen = chosenGlyph && entry.glyph == chosenGlyph;
                tile->setProperty("chosen", chosen);
                tile->setStyleSheet(chosen ? QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                                 .arg(AppColors::css(AppColors::tealTint), AppColors::css(AppColors::brand))
                                           : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1; border-radius: 10px; }"
                                                            "QToolButton:hover { background: %2; }")
                                                 .arg(AppColors::css(AppColors::border), AppColors::css(AppColors::line)));
                QObject::connect(tile, &QToolButton::clicked, &route, [&route, key] { route.pop(key); });
                flow->addWidget(tile);
            }
            auto *scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(grid);
            // Eight 44 px tiles with seven 8 px gaps take 408 of these 420 px; a ninth would need
            // 460. The grid follows the width of the viewport and wraps, which is why the
            // horizontal scroll bar can stay off.
            scroll->setFixedWidth(kIconDialogWidth);
            scroll->setMinimumHeight(320);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            return Dialogs::alertContent(texts.chooseIcon(), scroll, {});
        });
    co_return co_await std::move(dialog);
}
