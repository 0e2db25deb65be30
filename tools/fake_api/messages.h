#pragma once

#include "fake_http.h"

namespace FakeApi {

// The server's own messages, in the language a request asks for: English when its
// Accept-Language names English first (or names nothing), Arabic otherwise, as the real service
// answers. Words the table does not know stay as they are.
namespace Messages {

// True when the request's first choice of language is English, or it states none.
bool wantsEnglish(const Request &request);
// `english` in Arabic; parts of a template written "%1" carry over. Unknown text comes back
// unchanged.
QString arabic(const QString &english);
// The response with its envelope's "message" and field "errors" in the request's language.
Response inLanguageOf(const Request &request, Response response);

} // namespace Messages

} // namespace FakeApi
