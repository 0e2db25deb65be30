/*
 * Builds the failures of REST calls and reads the server's error object. Both status-0 failures
 * are shared constants made on first use, differing only in the outcome flag, while an unreadable
 * reply is made anew with its own status.
 */
#include "core/errors/api_exception.h"

namespace {
constexpr std::string_view kCodeKey = "code";
}

// The what() text is built from the member, not the moved-from parameter; this relies on m_message
// being declared before m_what.
ApiException::ApiException(QString message, int statusCode, json::object errors)
    : m_message(std::move(message)),
      m_statusCode(statusCode),
      m_errors(std::move(errors)),
      m_what(m_message.toStdString())
{
}

const ApiException &ApiException::offline()
{
    static const ApiException shared(QStringLiteral("offline"), 0);
    return shared;
}

const ApiException &ApiException::unsure()
{
    static const ApiException shared = [] {
        ApiException made(QStringLiteral("offline"), 0);
        made.m_outcomeUnknown = true;
        return made;
    }();
    return shared;
}

ApiException ApiException::unreadableReply(int statusCode)
{
    ApiException error(QStringLiteral("The server's reply could not be read"), statusCode);
    error.m_unreadable = true;
    return error;
}

std::optional<QString> ApiException::code() const
{
    return Json::textOpt(m_errors, kCodeKey);
}

std::optional<QString> ApiException::firstError() const
{
    for (const auto &entry : m_errors) {
        if (std::string_view(entry.key()) == kCodeKey)
            continue;
        QString first;
        if (const json::array *list = entry.value().if_array())
            first = list->empty() ? QString() : Json::text(list->front());
        else
            first = Json::text(entry.value());
        // An empty first entry ends the search, so a later field's text is not returned in its
        // place.
        if (first.isEmpty())
            return std::nullopt;
        return first;
    }
    return std::nullopt;
}
