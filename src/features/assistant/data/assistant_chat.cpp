/*
 * Holds one conversation and sends its questions to the service. ask() shows the question and the
 * busy flag in one state, waits for the post, then emits a second state that clears the flag and,
 * on success, adds the answer. The busy flag also makes accepts() refuse a second question
 * meanwhile.
 */
#include "features/assistant/data/assistant_chat.h"

#include "core/network/api_client.h"

#include <QPointer>

AssistantChat::AssistantChat(ApiClient &api, QObject *parent)
    : AssistantChat(
          [client = QPointer<ApiClient>(&api)](QString path, json::value body) -> QCoro::Task<json::object> {
              return client->post(std::move(path), std::move(body));
          },
          parent)
{
}

AssistantChat::AssistantChat(Post post, QObject *parent) : Cubit<AssistantState>({}, parent), m_post(std::move(post)) {}

bool AssistantChat::accepts(const QString &text) const
{
    return !text.trimmed().isEmpty() && !state().busy;
}

json::array AssistantChat::historyOf(const std::vector<ChatMessage> &messages)
{
    json::array history;
    // The size is compared first because an unsigned subtraction would wrap below ten messages.
    // With 13 messages `from` is 3, so 3 to 12 are sent; with 4 it is 0.
    const size_t from = messages.size() > size_t(kHistory) ? messages.size() - kHistory : 0;
    for (size_t i = from; i < messages.size(); ++i)
        history.push_back(json::object{{"role", Json::jstr(messages[i].role)}, {"text", Json::jstr(messages[i].text)}});
    return history;
}

QCoro::Task<AssistantChat::Outcome> AssistantChat::ask(QString text)
{
    const QString question = text.trimmed();
    if (!accepts(question))
        co_return Outcome{};
    json::object body;
    body["message"] = Json::jstr(question);
    // Taken before the question joins the state, so the question travels only as `message`.
    body["history"] = historyOf(state().messages);
    {
        AssistantState next = state();
        next.messages.push_back({QStringLiteral("user"), question});
        next.busy = true;
        emit(std::move(next));
    }
    QPointer<CubitBase> alive(this);
    std::exception_ptr failure;
    QString answer;
    try {
        const json::object reply = co_await m_post(QStringLiteral("/assistant"), json::value(std::move(body)));
        const json::object *data = Json::objectAt(reply, "data");
        if (!data)
            throw Json::FormatError("The assistant's reply holds no data map.");
        answer = Json::text(*data, "reply");
    } catch (...) {
        failure = std::current_exception();
    }
    // The chat may have been destroyed or closed during the wait; its state must not be touched
    // then.
    if (!alive || isClosed())
        co_return Outcome{failure};
    AssistantState next = state();
    if (!failure)
        next.messages.push_back({QStringLiteral("model"), answer});
    next.busy = false;
    emit(std::move(next));
    co_return Outcome{failure};
}
