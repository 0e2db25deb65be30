#pragma once

#include "core/widgets/retranslatable.h"

#include <QCoroTask>
#include <QPlainTextEdit>
#include <QWidget>

class ApiClient;
class AssistantChat;
class DeskTopBar;
class QScrollArea;
class QPushButton;
class QVBoxLayout;

// The question field of the chat: Enter sends, Shift+Enter breaks the line; it grows from one
// to four lines.
class ChatInput final : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ChatInput(QWidget *parent = nullptr);

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight();
};

// A chat with the service's assistant about the store's figures.
class AssistantPage final : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    explicit AssistantPage(ApiClient &api, QWidget *parent = nullptr);

    AssistantChat *chat() const { return m_chat; }
    ChatInput *input() const { return m_input; }
    QPushButton *sendButton() const { return m_send; }
    QScrollArea *list() const { return m_scroll; }

    // Sends the field's question; does nothing for a blank one or while one is on its way.
    QCoro::Task<> send();

public:
    // The conversation stays and is drawn again in the new words.
    void retranslate() override;

private:
    void render();
    void scrollToEnd();

    AssistantChat *m_chat;
    QVBoxLayout *m_layout;
    DeskTopBar *m_topBar = nullptr;
    QWidget *m_area = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    ChatInput *m_input = nullptr;
    QPushButton *m_send = nullptr;
};
