#pragma once

#include "core/utils/cubit.h"
#include "core/utils/json.h"

#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <vector>

class ApiClient;

struct ChatMessage
{
    QString role; // "user" or "model"
    QString text;
    bool operator==(const ChatMessage &) const = default;
};

struct AssistantState
{
    std::vector<ChatMessage> messages; // oldest first
    bool busy = false;
};

// The assistant chat of one page: the questions, the answers and whether one is on its way.
// The chat lives only as long as its page.
class AssistantChat final : public Cubit<AssistantState>
{
public:
    static constexpr int kHistory = 10;

    using Post = std::function<QCoro::Task<json::object>(QString path, json::value body)>;

    explicit AssistantChat(ApiClient &api, QObject *parent = nullptr);
    explicit AssistantChat(Post post, QObject *parent = nullptr);

    // Whether `text` would be sent now: not blank and no question on its way.
    bool accepts(const QString &text) const;

    // How a question ended: its failure, if any (the question then stays without an answer);
    // none after an answer or when the question was not taken.
    struct Outcome
    {
        std::exception_ptr failure;
    };
    // Sends a question with the last messages before it as history.
    QCoro::Task<Outcome> ask(QString text);

    // The history sent with the next question: the last ten messages, oldest first.
    static json::array historyOf(const std::vector<ChatMessage> &messages);

private:
    Post m_post;
};
