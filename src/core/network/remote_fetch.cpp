/*
 * Fetches one http(s) URL into memory under a deadline and a size cap. The reply's signals feed a
 * bounded buffer while the coroutine waits for the reply to finish; only then are the outcomes
 * sorted into too large, offline, error status or success. The signal handler and the coroutine
 * share the buffer and the too-large flag, so the checks after the wait must keep their order.
 */
#include "core/network/remote_fetch.h"

#include "core/errors/api_exception.h"
#include "core/network/reply_watch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroNetworkReply>

#include <stdexcept>

namespace {

constexpr int kMaxRedirects = 5;

} // namespace

RemoteFetch::RemoteFetch(QNetworkAccessManager *http, QObject *parent) : QObject(parent), m_http(http)
{
    if (!m_http)
        m_http = new QNetworkAccessManager(this);
}

QCoro::Task<QByteArray> RemoteFetch::get(QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes)
{
    Reply reply = co_await fetch(std::move(url), timeout, maxBytes);
    co_return std::move(reply.body);
}

QCoro::Task<RemoteFetch::Reply> RemoteFetch::fetch(QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw std::invalid_argument("Only http and https addresses can be fetched: "
                                    + url.toString(QUrl::RemoveUserInfo).toStdString());

    QNetworkRequest request(url);
    // Redirects from https down to http are not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QNetworkReply *rawReply = m_http->get(request);
    ReplyWatch::Owned reply(rawReply);

    // Read as it arrives so an oversized body is stopped at the cap, not after it is whole.
    QByteArray body;
    bool tooLarge = false;
    const auto take = [&] {
        if (tooLarge || !rawReply->isOpen())
            return;
        const QVariant declared = rawReply->header(QNetworkRequest::ContentLengthHeader);
        // With a cap of 10, 6 bytes held and 5 waiting make 11, so the 5 are never appended;
        // exactly 10 passes. A declared length above the cap stops the download before its body is
        // read.
        if (body.size() + rawReply->bytesAvailable() > maxBytes
            || (declared.isValid() && declared.toLongLong() > maxBytes)) {
            tooLarge = true;
            // Queued, so the reply does not finish inside the signal that is running this handler.
            QMetaObject::invokeMethod(rawReply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        body += rawReply->readAll();
    };
    // The handler refers to locals of this coroutine; the reply's deleter disconnects it when the
    // frame ends.
    QObject::connect(rawReply, &QNetworkReply::metaDataChanged, rawReply, take);
    QObject::connect(rawReply, &QIODevice::readyRead, rawReply, take);

    ReplyWatch::Deadline deadline(rawReply, timeout);
    co_await rawReply;
    deadline.stop();
    take();

    const int status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the transport check, which would report the abort made for size as offline.
    if (tooLarge)
        throw ApiException(QStringLiteral("HTTP %1: reply larger than %2 bytes").arg(status).arg(maxBytes), status);
    if (ReplyWatch::isTransportFailure(*rawReply))
        throw ApiException::offline();
    if (status < 200 || status >= 300)
        throw ApiException(QStringLiteral("HTTP %1").arg(status), status);
    co_return Reply{status, std::move(body)};
}
