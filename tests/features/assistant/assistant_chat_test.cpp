/*
 * Drives AssistantChat through a scripted network call, so each test decides when and how a
 * question is answered. A call to ask() leaves its body in the script and waits on a promise;
 * answer() or fail() settles that promise, and awaiting the task then gives the outcome. Between
 * these steps the tests look at the body sent, the messages kept and the busy flag. Replies are
 * found by index, so a question must be asked before its reply can be settled.
 */
#include "core/errors/api_exception.h"
#include "features/assistant/data/assistant_chat.h"
#include "support/await_task.h"

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ScriptedAssistant
{
    std::vector<json::value> bodies;
    std::vector<std::shared_ptr<QPromise<json::object>>> replies;

    AssistantChat::Post post()
    {
        // The function keeps a pointer to this object, so the script must outlive the chat. The
        // tests declare it first, which makes it the last to be destroyed.
        return [this](QString path, json::value body) -> QCoro::Task<json::object> {
            EXPECT_EQ(path, QStringLiteral("/assistant"));
            bodies.push_back(body);
            auto promise = std::make_shared<QPromise<json::object>>();
            promise->start();
            replies.push_back(promise);
            return waitFor(promise->future());
        };
    }
    // The future is taken by value so that it lives in the coroutine's own frame while the reply
    // is awaited. An exception set on the promise comes out of the co_await and reaches the chat
    // as a failed post.
    static QCoro::Task<json::object> waitFor(QFuture<json::object> future)
    {
        co_return co_await future;
    }
    void answer(size_t i, const char *text)
    {
        replies[i]->addResult(json::object{{"data", json::object{{"reply", text}}}});
        replies[i]->finish();
    }
    void fail(size_t i)
    {
        replies[i]->setException(std::make_exception_ptr(ApiException(QStringLiteral("Offline"), 0)));
        replies[i]->finish();
    }
};

QStringList texts(const json::array &history)
{
    QStringList out;
    for (const json::value &entry : history)
        out << Json::text(entry.as_object(), "text");
    return out;
}

} // namespace

TEST(AssistantChatTest, SendsTheQuestionWithTheTenMessagesBeforeIt)
{
    std::vector<ChatMessage> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back({i % 2 ? QStringLiteral("user") : QStringLiteral("model"), QString::number(i)});
    // Of twelve messages the oldest two, "1" and "2", are dropped and the order is kept.
    EXPECT_EQ(texts(AssistantChat::historyOf(twelve)), (QStringList{"3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    EXPECT_TRUE(AssistantChat::historyOf({}).empty());

    ScriptedAssistant server;
    AssistantChat chat(server.post());
    QCoro::Task<AssistantChat::Outcome> first = chat.ask(QStringLiteral("  How are sales?  "));
    // No event loop has run yet: ask() reaches the post before it first suspends, so the body can
    // be read at once.
    ASSERT_EQ(server.bodies.size(), 1u);
    EXPECT_EQ(Json::writeStd(server.bodies[0]), R"({"message":"How are sales?","history":[]})");
    EXPECT_TRUE(chat.state().busy);
    EXPECT_FALSE(chat.accepts(QStringLiteral("another"))) << "one question at a time";
    server.answer(0, "Fine.");
    EXPECT_FALSE(TestSupport::await(std::move(first)).failure);
    EXPECT_FALSE(chat.state().busy);
    EXPECT_EQ(chat.state().messages, (std::vector<ChatMessage>{{"user", "How are sales?"}, {"model", "Fine."}}));
}

TEST(AssistantChatTest, BlankOrBusyQuestionsAreNotSent)
{
    ScriptedAssistant server;
    AssistantChat chat(server.post());
    EXPECT_FALSE(TestSupport::await(chat.ask(QStringLiteral("   \n"))).failure);
    EXPECT_TRUE(server.bodies.empty());
    EXPECT_TRUE(chat.state().messages.empty());

    QCoro::Task<AssistantChat::Outcome> pending = chat.ask(QStringLiteral("one"));
    // The refused question completes while the first still waits, and without a failure.
    EXPECT_FALSE(TestSupport::await(chat.ask(QStringLiteral("two"))).failure);
    EXPECT_EQ(server.bodies.size(), 1u);
    server.answer(0, "ok");
    TestSupport::await(std::move(pending));
}

TEST(AssistantChatTest, AFailedQuestionStaysAndGoesIntoTheNextHistory)
{
    ScriptedAssistant server;
    AssistantChat chat(server.post());
    QCoro::Task<AssistantChat::Outcome> failing = chat.ask(QStringLiteral("first"));
    server.fail(0);
    const std::exception_ptr failure = TestSupport::await(std::move(failing)).failure;
    ASSERT_TRUE(failure);
    EXPECT_FALSE(chat.state().busy);
    EXPECT_EQ(chat.state().messages, (std::vector<ChatMessage>{{"user", "first"}}));

    QCoro::Task<AssistantChat::Outcome> next = chat.ask(QStringLiteral("second"));
    // The history holds only what came before, so "second" travels as the message and not here.
    EXPECT_EQ(texts(server.bodies[1].as_object().at("history").as_array()), QStringList{"first"});
    server.answer(1, "answer");
    TestSupport::await(std::move(next));
    EXPECT_EQ(chat.state().messages.size(), 3u);
    EXPECT_EQ(chat.state().messages[1].role, QStringLiteral("user")) << "two questions in a row";
}
