#pragma once

#include "fake_state.h"

#include <QList>
#include <QString>

#include <string_view>
#include <utility>
#include <vector>

namespace FakeApi {

class Server;

// Any list of the service answered the way the client pages and filters it: "search" finds
// rows with the text in any text field, "sort" and "dir" order them, "from" and "to" keep
// rows dated within (by `dateField`), and every other query key that names a field keeps the
// rows holding that value. Answers the paging envelope with "page" and "per_page".
namespace ListControl {

struct Options
{
    std::string_view dateField = "date";
    // The order when the request names none (the field, and whether newest first); none
    // keeps the table's order.
    std::string_view defaultSort = {};
    bool defaultDescending = false;
    // Query keys that are not plain field equality ("actions=login,pin_failed"): the key and
    // whether a row passes for the sent value.
    using Matcher = bool (*)(const json::object &row, const QString &value);
    std::vector<std::pair<std::string_view, Matcher>> matchers = {};
};

// Serves GET `path` from `table` of the state.
void servePaged(Server &server, const QString &path, std::string_view table, Options options = {});

// A `user_id` filter that keeps only the rows that user recorded (their `user_id`, or the id
// of their `user`): a row that names nobody is nobody's.
bool recordedBy(const json::object &row, const QString &userId);

// The query of the last request to `path` (decoded, in order); empty before any.
QList<std::pair<QString, QString>> lastQuery(const Server &server, const QString &path);

} // namespace ListControl

// The audit log's options: newest first, dated by `created_at`, with the filters `user_id`
// (who did it), `involves` (who did it or whose account it is about) and `actions` (a
// comma-separated list of actions).
ListControl::Options auditListOptions();

} // namespace FakeApi
