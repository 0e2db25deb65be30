/*
 * Draws the assistant chat and passes what is typed to the chat object. A click on the button or
 * Enter in the field both run send(), which empties the field and waits for the answer. Every
 * change of the chat's state comes back through the watch to render(), which builds the whole body
 * anew from that state: an empty notice, or a scrolling list of bubbles with a spinner while an
 * answer is awaited. After the answer or a failure, send() scrolls the list to its end.
 */
#include "features/assistant/ui/assistant_page.h"

#include "core/errors/uncaught.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/script_name.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/spinner.h"
#include "features/assistant/data/assistant_chat.h"
#include "features/assistant/texts.h"

#include <QEasingCurve>

#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBubbleMaxWidth = 620;
constexpr int kChatScrollMs = 250;
constexpr int kChatSettleMs = 50;

// Builds one message as a full-width row holding the bubble and a stretch that pushes it to its
// side. The row has no parent yet; the layout it is added to takes it over. A role other than
// "user" gets the model's look.
QWidget *chatBubble(const ChatMessage &message)
{
    const bool user = message.role == u"user";
    auto *label = new QLabel;
    ScriptName::set(label, user ? QStringLiteral("bubble:user") : QStringLiteral("bubble:model"));
    // Rich text only for the line height; the words are escaped, so a message that looks like
    // markup is shown as typed.
    label->setTextFormat(Qt::RichText);
    // pre-wrap keeps the message's line breaks and repeated spaces, which rich text would
    // otherwise fold into single spaces.
    label->setText(QStringLiteral("<div style=\"line-height:150%; white-space:pre-wrap\">%1</div>")
                       .arg(message.text.toHtmlEscaped()));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMaximumWidth(kBubbleMaxWidth);
    label->setFont(AppText::font(14));
    label->setStyleSheet(user ? QStringLiteral("QLabel { background: #13928C; color: white; border-radius: 12px; padding: 14px; }")
                              : QStringLiteral("QLabel { background: white; color: #0F172A; border-radius: 12px; padding: 14px;"
                                               " border: 1px solid rgba(0, 0, 0, 15); }"));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // A wrapping label asks for little width: give a short message its own width, a long one
    // the whole bubble.
    const int padding = 2 * 14 + 2 + 12; // inner margins, border and the label's own frame
    // The widest line of the text decides the width. With the padding of 42, a widest line of 100
    // pixels gives a minimum of 142, while one of 600 would give 642 and is held at 620.
    int widest = 0;
    for (const QString &line : message.text.split(u'\n'))
        widest = std::max(widest, QFontMetrics(label->font()).horizontalAdvance(line));
    label->setMinimumWidth(std::min(kBubbleMaxWidth, widest + padding));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 10);
    // The row follows the reading direction: the user's words sit at its end.
    if (user)
        layout->addStretch(1);
    layout->addWidget(label);
    if (!user)
        layout->addStretch(1);
    return row;
}

} // namespace

ChatInput::ChatInput(QWidget *parent) : QPlainTextEdit(parent)
{
    ScriptName::set(this, QStringLiteral("chatInput"));
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &ChatInput::fitHeight);
    // No text has changed yet, so the first height has to be set by hand.
    fitHeight();
}

void ChatInput::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries the keypad modifier; dropping it lets that key send as
    // well. Shift and the other modifiers stay, so those combinations go on to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    if (enter && mods == Qt::NoModifier) {
        Q_EMIT submitted();
        // The base class never sees this key, so no line break is left in the field.
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ChatInput::fitHeight()
{
    // With a line spacing of 20 and a document margin of 4, one line gives 20 + 8 + 12 = 40 pixels
    // and four give 100. Longer texts keep the height of four and scroll inside the field.
    const int lines = std::clamp(int(document()->lineCount()), 1, 4);
    const int line = fontMetrics().lineSpacing();
    setFixedHeight(lines * line + 2 * int(document()->documentMargin()) + 12);
}

AssistantPage::AssistantPage(ApiClient &api, QWidget *parent)
    : QWidget(parent), Retranslatable(this), m_chat(new AssistantChat(api, this))
{
    setObjectName(QStringLiteral("assistantPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_topBar = new DeskTopBar({AppIcons::autoAwesome, {}, std::nullopt, {}, false});
    m_layout->addWidget(m_topBar);

    m_area = new QWidget;
    m_area->setLayout(new QVBoxLayout);
    m_area->layout()->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_area, 1);

    auto *inputRow = new QWidget;
    auto *row = new QHBoxLayout(inputRow);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    m_input = new ChatInput;
    row->addWidget(m_input, 1);
    m_send = new QPushButton;
    ScriptName::set(m_send, QStringLiteral("chatSend"));
    m_send->setIcon(AppIcons::icon(AppIcons::send, AppColors::white));
    m_send->setIconSize(QSize(20, 20));
    m_send->setFixedSize(44, 44);
    AppButtons::confirm(m_send);
    // The field grows up to four lines; the button stays level with its bottom edge.
    row->addWidget(m_send, 0, Qt::AlignBottom);
    m_layout->addWidget(inputRow);

    connect(m_send, &QPushButton::clicked, this, [this] { Uncaught::detach(send()); });
    connect(m_input, &ChatInput::submitted, this, [this] { Uncaught::detach(send()); });
    // Connected last, because render() uses the top bar, the area, the field and the button made
    // above.
    watch(m_chat, this, [this](const AssistantState &) { render(); });
}

QCoro::Task<> AssistantPage::send()
{
    const QString text = m_input->toPlainText();
    // Checked before the field is cleared, so a text that is refused stays there for the user.
    // Enter can still arrive while the button is disabled, and it is stopped here.
    if (!m_chat->accepts(text))
        co_return;
    // The page can be closed while the answer is on its way; after the wait, members may be used
    // only if this pointer still holds.
    QPointer<AssistantPage> self(this);
    m_input->clear();
    const std::exception_ptr failure = (co_await m_chat->ask(text)).failure;
    if (!self)
        co_return;
    if (failure)
        showError(self, failure);
    // The list was rebuilt when the chat's state changed, and its scroll range is right only once
    // the new column has been laid out. The short delay leaves time for that.
    QTimer::singleShot(kChatSettleMs, self, [self] {
        if (self)
            self->scrollToEnd();
    });
}

void AssistantPage::scrollToEnd()
{
    if (!m_scroll || !m_scroll->isVisible())
        return;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // With no start value set, the motion begins at the bar's present position. The bar owns it,
    // so a list replaced halfway takes its running motion along.
    auto *motion = new QPropertyAnimation(bar, "value", bar);
    motion->setDuration(kChatScrollMs);
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setEndValue(bar->maximum());
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs on each state change and each change of language, so it must set everything that depends on
// either. The list is not patched: the old body is dropped and a new one put in its place.
void AssistantPage::render()
{
    const AssistantTexts texts(l10nOf(this));
    const AssistantState &state = m_chat->state();
    m_topBar->setTitle(texts.title());
    m_input->setPlaceholderText(texts.hint());
    m_send->setEnabled(!state.busy);

    QWidget *next = nullptr;
    // Cleared first, so that list() and scrollToEnd() find no list while the conversation is
    // empty.
    m_scroll = nullptr;
    if (state.messages.empty()) {
        next = new EmptyState({AppIcons::autoAwesome, texts.title(), texts.emptyText(), nullptr});
    } else {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(0);
        for (const ChatMessage &message : state.messages)
            layout->addWidget(chatBubble(message));
        // The question is already the last message by now, so the spinner stands where its answer
        // will appear.
        if (state.busy) {
            auto *spin = new QWidget;
            auto *spinRow = new QHBoxLayout(spin);
            spinRow->setContentsMargins(0, 0, 0, 0);
            auto *spinner = new Spinner(20, 2, AppColors::brand);
            spinner->setObjectName(QStringLiteral("chatSpinner"));
            spinRow->addWidget(spinner);
            spinRow->addStretch(1);
            layout->addWidget(spin);
        }
        // Takes up the spare height, so that a few messages stay together at the top.
        layout->addStretch(1);
        m_scroll = new QScrollArea;
        m_scroll->setObjectName(QStringLiteral("chatList"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setWidget(column);
        ScrollBars::slim(m_scroll);
        next = m_scroll;
    }
    // Keep the reader where they were while the list is rebuilt; a new message scrolls
    // down on its own once the answer is in.
    const int was = m_body && qobject_cast<QScrollArea *>(m_body)
                        ? static_cast<QScrollArea *>(m_body)->verticalScrollBar()->value()
                        : 0;
    if (m_body) {
        // Deletion waits for the event loop; hiding the old body at once keeps it from sharing the
        // area with the new one until then.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = next;
    m_area->layout()->addWidget(m_body);
    if (m_scroll) {
        QPointer<QScrollArea> scroll = m_scroll;
        QTimer::singleShot(0, scroll, [scroll, was] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(std::max(was, scroll->verticalScrollBar()->maximum()));
        });
    }
}

void AssistantPage::retranslate()
{
    // The area is null until the constructor has made it, and render() cannot work without it.
    if (m_area)
        render();
}
