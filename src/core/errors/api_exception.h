#pragma once

#include "core/utils/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

// A failed REST call. Status 0 means the server was not reached, or did not answer in time;
// callers that keep work for later (outbox, offline sale) test exactly that.
class ApiException : public std::exception
{
public:
    ApiException(QString message, int statusCode, json::object errors = {});

    // The one failure every network problem becomes: message "offline", status 0, no errors.
    static const ApiException &offline();
    // A write that went out whole and got no answer: the server may have applied it. Status 0
    // like being offline, so work kept under a key the server de-duplicates is sent again as
    // before; the user is told it may already be saved.
    static const ApiException &unsure();

    // Whether the request may have been applied although no answer came back.
    bool outcomeUnknown() const { return m_outcomeUnknown; }
    // A reply with a success status whose body is not the service's JSON envelope (a proxy's
    // page, a cut transfer): a failure, and one that must not read as a status of success.
    static ApiException unreadableReply(int statusCode);

    const QString &message() const { return m_message; }
    int statusCode() const { return m_statusCode; }
    // By convention field name -> list of texts, plus an optional "code" entry.
    const json::object &errors() const { return m_errors; }
    bool isUnreadableReply() const { return m_unreadable; }

    // The business code the server put under "code" in the errors, as text.
    std::optional<QString> code() const;
    // The first field error, for a one-line message. Only the first non-"code" entry counts:
    // a form shows the field the server complained about first, or nothing.
    std::optional<QString> firstError() const;

    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    int m_statusCode = 0;
    json::object m_errors;
    std::string m_what;
    bool m_outcomeUnknown = false;
    bool m_unreadable = false;
};
