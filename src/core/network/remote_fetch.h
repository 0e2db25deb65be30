#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

class QNetworkAccessManager;

// Downloads from hosts other than the API server (logos, product pictures): http(s) only,
// capped in size, and never with the API's token, branch or cookies.
class RemoteFetch : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxBytes = 8 * 1024 * 1024;

    // `http` is borrowed when given; otherwise the fetcher owns one of its own, so nothing
    // set up for the API session can leak into these requests.
    explicit RemoteFetch(QNetworkAccessManager *http = nullptr, QObject *parent = nullptr);

    struct Reply
    {
        int status = 0;
        QByteArray body;
    };

    // The body of a 2xx reply. Throws std::invalid_argument for a URL that is not http(s),
    // ApiException::offline() when the host is not reached within `timeout`, and ApiException
    // with the HTTP status for an error reply or a body larger than `maxBytes`.
    QCoro::Task<QByteArray> get(QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes = kDefaultMaxBytes);
    // The same, with the status of the 2xx reply, for callers that accept only some of them.
    QCoro::Task<Reply> fetch(QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes = kDefaultMaxBytes);

private:
    QNetworkAccessManager *m_http = nullptr;
};
