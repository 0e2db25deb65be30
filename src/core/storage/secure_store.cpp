/*
 * Saves, loads and deletes one JSON value through a SecureStorage, as coroutines. Each operation
 * first takes a turn on the shared queue and keeps it until it ends, so its storage call is over
 * before the next operation's begins.
 */
#include "core/storage/secure_store.h"

#include "core/errors/platform_errors.h"
#include "core/platform/chunked_secure_storage.h"
#include "core/platform/keychain_secure_storage.h"

namespace {

QString sessionKey()
{
    return QString::fromLatin1(SecureStore::kSessionKey);
}

} // namespace

SecureStore::SecureStore()
    : SecureStore(std::make_shared<ChunkedSecureStorage>(std::make_unique<KeychainSecureStorage>()))
{
}

SecureStore::SecureStore(std::shared_ptr<SecureStorage> storage) : m_storage(std::move(storage)) {}

SecureStore::~SecureStore() = default;

// The map is taken by value because the coroutine can be suspended before it is used; a reference
// could outlive the caller's object.
QCoro::Task<void> SecureStore::writeSession(json::object map)
{
    const SerialQueue::Turn turn = co_await m_queue.turn();
    co_await m_storage->write(sessionKey(), Json::write(map));
}

QCoro::Task<std::optional<json::object>> SecureStore::readSession()
{
    const SerialQueue::Turn turn = co_await m_queue.turn();
    std::optional<QByteArray> text;
    try {
        text = co_await m_storage->read(sessionKey());
    } catch (const DataFormatError &) {
        // Pieces of a split value that do not add up: as unreadable as bad JSON.
        co_return std::nullopt;
    }
    if (!text)
        co_return std::nullopt;
    try {
        co_return Json::parseObject(*text);
    } catch (const Json::FormatError &) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> SecureStore::deleteSession()
{
    const SerialQueue::Turn turn = co_await m_queue.turn();
    co_await m_storage->remove(sessionKey());
}
