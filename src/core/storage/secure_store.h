#pragma once

#include "core/utils/json.h"
#include "core/utils/serial_queue.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class SecureStorage;

// The signed-in session kept on the device between runs, in the platform's protected
// credential store: the session map as JSON text under one key. Calls take effect in the
// order they were made, so a sign-out that follows a save still leaves nothing stored.
class SecureStore
{
public:
    static constexpr const char *kSessionKey = "session";

    // The platform credential store (split into pieces where entries are small).
    SecureStore();
    explicit SecureStore(std::shared_ptr<SecureStorage> storage);
    ~SecureStore();

    QCoro::Task<void> writeSession(json::object map);
    // None when nothing is stored, or the stored text is not a JSON object (it is left in
    // place, so nothing is lost while a newer build reads it differently). Failures of the
    // platform store itself propagate.
    QCoro::Task<std::optional<json::object>> readSession();
    QCoro::Task<void> deleteSession();

private:
    std::shared_ptr<SecureStorage> m_storage;
    SerialQueue m_queue;
};
