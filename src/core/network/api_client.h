#pragma once

#include "core/utils/json.h"
#include "core/utils/observable.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The API address is unusable: not http(s), or plain http to a host off this computer.
class ApiAddressError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The file part of a multipart upload; sent only when both the field and the bytes are given,
// named "file.jpg" when no name is given.
struct ApiFilePart
{
    std::optional<QString> fileField = std::nullopt;
    std::optional<QByteArray> fileBytes = std::nullopt;
    std::optional<QString> fileName = std::nullopt;
};

// The one client of the cloud REST service. Every call returns the decoded reply envelope or
// fails with ApiException (status 0 when the server was not reached in time).
class ApiClient : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{25000};

    using FilePart = ApiFilePart;

    // Talks to the origin named by TAVLINO_API_URL, else to the build's default origin.
    // Both constructors throw ApiAddressError for an origin `baseUrlFor` refuses: start-up
    // stops with that message instead of sending the token somewhere unsafe.
    explicit ApiClient(QObject *parent = nullptr);
    // `http` is borrowed when given (it must outlive the client); otherwise the client owns one.
    explicit ApiClient(const QString &origin, QNetworkAccessManager *http = nullptr,
                       QObject *parent = nullptr);
    ~ApiClient() override;

    // The origin this process talks to: TAVLINO_API_URL when set, else the build's default.
    static QString configuredOrigin();
    // origin + "/backend/api". Throws ApiAddressError for anything but https, or http to a
    // loopback host: the bearer token must never cross a network in clear.
    static QUrl baseUrlFor(const QString &origin);

    const QUrl &baseUrl() const { return m_baseUrl; }

    // Bumped after every successful write; visible lists reload when it moves.
    static Observable<qint64> &changes();

    const std::optional<QString> &token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    const std::optional<qint64> &branchId() const { return m_branchId; }
    void setBranchId(std::optional<qint64> branchId) { m_branchId = branchId; }
    const QString &acceptLanguage() const { return m_acceptLanguage; }
    // "ar", "en" or "ar_SA"; locale names travel with a hyphen ("ar-SA").
    void setAcceptLanguage(const QString &language);
    // Runs on every 401 reply, before the call fails.
    void setOnUnauthorized(std::function<void()> callback) { m_onUnauthorized = std::move(callback); }

    // The deadline of calls that are not given their own.
    std::chrono::milliseconds defaultTimeout() const { return m_defaultTimeout; }
    void setDefaultTimeout(std::chrono::milliseconds timeout) { m_defaultTimeout = timeout; }

    // Where a reply's JSON is read: a reply of megabytes (a page of a first sync) is read on a
    // worker, so that the window keeps drawing meanwhile.
    enum class ReplyParsing { onThisThread, onWorker };

    QCoro::Task<json::object> get(QString path, json::object query = {},
                                  ReplyParsing parsing = ReplyParsing::onThisThread);
    QCoro::Task<json::object> post(QString path, std::optional<json::value> body = std::nullopt,
                                   std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<json::object> put(QString path, json::value body);
    QCoro::Task<json::object> del(QString path);
    QCoro::Task<json::object> multipart(QString path, json::object fields, FilePart file = {});

    // The address a call goes to: the path appended to the base unchanged, the query entries
    // (none and empty dropped, booleans as 1/0) replacing its query part when any remain.
    QUrl urlFor(const QString &path, const json::object &query = {}) const;

Q_SIGNALS:
    // After every call: whether the server answered at all (any status) or could not be
    // reached. The sync status follows it, so "Online" is not shown while every call fails.
    void reachedServer(bool reached);

private:
    enum class Verb { Get, Post, Put, Delete };

    QNetworkRequest makeRequest(const QUrl &url, bool json) const;
    QCoro::Task<json::object> send(Verb verb, QNetworkRequest request, QByteArray body,
                                   std::chrono::milliseconds timeout, bool write,
                                   ReplyParsing parsing = ReplyParsing::onThisThread);
    QCoro::Task<json::object> finish(QNetworkReply *reply, std::chrono::milliseconds timeout,
                                     bool write, ReplyParsing parsing);

    QNetworkAccessManager *m_http = nullptr;
    QUrl m_baseUrl;
    std::optional<QString> m_token;
    std::optional<qint64> m_branchId;
    QString m_acceptLanguage = QStringLiteral("ar");
    std::function<void()> m_onUnauthorized;
    std::chrono::milliseconds m_defaultTimeout = kDefaultTimeout;
};
