#include "services/http/http_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>

#include "util/json_view.h"

Q_LOGGING_CATEGORY(lcHttp, "kv.http")

namespace kv {

namespace {

// Bytes that may stand raw inside a quoted header parameter: printable ASCII but for the
// quote, the backslash and the percent sign (which starts an escape).
bool plainInQuotes(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '%'; }

// RFC 5987 attr-char.
bool attrChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || QByteArrayView("!#$&+-.^_`|~").contains(char(c));
}

QByteArray percentEncoded(const QByteArray& utf8, bool (*keep)(unsigned char), bool* changed)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.append(ch);
        } else {
            out.append('%').append(hex[c >> 4]).append(hex[c & 0xF]);
            if (changed)
                *changed = true;
        }
    }
    return out;
}

} // namespace

QByteArray multipartDisposition(const QString& field, const std::optional<QString>& fileName)
{
    QByteArray out = "form-data; name=\"" + percentEncoded(field.toUtf8(), plainInQuotes, nullptr) + '"';
    if (!fileName)
        return out;
    bool encoded = false;
    const QByteArray utf8 = fileName->toUtf8();
    out += "; filename=\"" + percentEncoded(utf8, plainInQuotes, &encoded) + '"';
    if (encoded)
        out += "; filename*=UTF-8''" + percentEncoded(utf8, attrChar, nullptr);
    return out;
}

using namespace Qt::StringLiterals;

// ---- headers -----------------------------------------------------------------------

void HttpHeaders::set(const QString& name, const QString& value)
{
    for (auto& [n, v] : m_entries) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    m_entries.append({name, value});
}

void HttpHeaders::remove(const QString& name)
{
    m_entries.removeIf([&](const auto& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<QString> HttpHeaders::value(const QString& name) const
{
    for (const auto& [n, v] : m_entries)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

void HttpHeaders::merge(const HttpHeaders& over)
{
    for (const auto& [n, v] : over.m_entries)
        set(n, v);
}

const Json& HttpBody::value() const
{
    static const Json null;
    if (kind != Kind::Json)
        return null;
    // Made once, on first asking, from the document the text was parsed into when it was
    // taken (the tree parseJson makes of a text that reads in place holds the same); the tree
    // then stands for it, and a reading of the text after it parses the text anew.
    if (json.is_null() && source) {
        if (m_document) {
            json = readJsonDocument(*m_document, [](const auto& root) { return root.toJson(); });
            m_document.reset();
        } else {
            json = parseJson(*source);
        }
    }
    return json;
}

bool HttpBody::isObject() const
{
    if (const std::string* text = jsonText()) {
        const std::size_t first = text->find_first_not_of(" \t\r\n");
        return first != std::string::npos && (*text)[first] == '{';
    }
    return kind == Kind::Json && json.is_object();
}

Json HttpBody::takeValue()
{
    (void)value();
    source.reset();
    m_document.reset();
    return std::move(json);
}

void HttpBody::setJson(Json value)
{
    kind = Kind::Json;
    json = std::move(value);
    source.reset();
    m_document.reset();
}

JsonFault HttpBody::setJsonText(std::string text, std::size_t maxBytes)
{
    return keepText(std::move(text), maxBytes, false);
}

JsonFault HttpBody::setAdmittedJsonText(std::string text) { return keepText(std::move(text), 0, true); }

JsonFault HttpBody::keepText(std::string text, std::size_t maxBytes, bool admitted)
{
    // Parsed once, to know it is JSON and whether it reads in place, into the document its
    // readings then read; the rare text that does not read in place (a repeated key, -0, an
    // integer past 64 bits) is kept as the tree made of it.
    jsonview::Kept kept = keepJsonText(text, maxBytes, admitted);
    if (kept.tree) {
        setJson(std::move(*kept.tree));
        return JsonFault::None;
    }
    if (!kept.document)
        return kept.fault;
    kind = Kind::Json;
    json = Json();
    source = std::make_shared<const std::string>(std::move(text));
    m_document = std::move(kept.document);
    return JsonFault::None;
}

// ---- failure -----------------------------------------------------------------------

namespace {
// A body the network layer reads once: it starts again only while nothing of it was read, so a
// request whose connection closed after it went out fails instead of going out a second time.
class OnceBody : public QIODevice {
public:
    OnceBody(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 size() const override { return m_bytes.size(); }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_read >= m_bytes.size() && QIODevice::bytesAvailable() == 0; }
    bool reset() override { return m_read == 0 && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_bytes.size() - m_read);
        if (n <= 0)
            return m_read >= m_bytes.size() ? -1 : 0;
        std::copy_n(m_bytes.constData() + m_read, n, data);
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

const char* kindName(HttpError::Kind kind)
{
    switch (kind) {
    case HttpError::Kind::ConnectionError:
        return "connection error";
    case HttpError::Kind::ConnectionTimeout:
        return "connection time-out";
    case HttpError::Kind::SendTimeout:
        return "send time-out";
    case HttpError::Kind::ReceiveTimeout:
        return "receive time-out";
    case HttpError::Kind::BadCertificate:
        return "bad certificate";
    case HttpError::Kind::BadResponse:
        return "bad response";
    case HttpError::Kind::Cancelled:
        return "cancelled";
    case HttpError::Kind::Unknown:
        break;
    }
    return "unknown";
}
} // namespace

HttpError::HttpError(Kind kind_, HttpRequest request_, QString description_, std::optional<HttpResponse> response_,
                     std::exception_ptr cause_)
    : kind(kind_), request(std::move(request_)), response(std::move(response_)), cause(std::move(cause_)),
      description(std::move(description_))
{
    // Never the address or the body: both may carry secrets.
    m_what = std::string("HTTP ") + kindName(kind);
    if (response)
        m_what += " (status " + std::to_string(response->status) + ")";
}

HttpError HttpError::refusedAnswer(HttpRequest request, HttpResponse response, JsonFault fault)
{
    response.body = HttpBody();
    HttpError error(Kind::BadResponse, std::move(request), QString(), std::move(response));
    error.refused = fault;
    error.m_what += std::string(": JSON answer ") + jsonFaultText(fault);
    return error;
}

QCoro::Task<HookOutcome> HttpInterceptor::onRequest(HttpRequest&) { co_return HookOutcome::next(); }
QCoro::Task<HookOutcome> HttpInterceptor::onResponse(HttpResponse&) { co_return HookOutcome::next(); }
QCoro::Task<HookOutcome> HttpInterceptor::onError(HttpError&) { co_return HookOutcome::next(); }

// ---- paths and queries -------------------------------------------------------------

QString HttpClient::encodeQuery(const Json& query)
{
    QStringList parts;
    if (!query.is_object())
        return {};
    auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    for (auto it = query.begin(); it != query.end(); ++it) {
        const QString key = enc(QString::fromStdString(it.key()));
        const Json& v = it.value();
        if (v.is_null()) {
            parts << key;
        } else if (v.is_array()) {
            for (const Json& e : v)
                parts << (e.is_null() ? key : key + u'=' + enc(json::textOf(e)));
        } else {
            parts << key + u'=' + enc(json::textOf(v));
        }
    }
    return parts.join(u'&');
}

// ---- client ------------------------------------------------------------------------

namespace {

// Every client of the process (clients live on the main thread).
QList<HttpClient*>& everyHttpClient()
{
    static QList<HttpClient*> clients;
    return clients;
}

// Set once the application's end has ended the requests in flight.
bool g_requestsEnded = false;

// Ties the end of the requests to the end of the application that runs now (once per
// application object: a test program may make more than one in turn).
void endRequestsWithTheApplication()
{
    static QPointer<QCoreApplication> watched;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || watched == app)
        return;
    watched = app;
    g_requestsEnded = false;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &HttpClient::endRequests);
    // Also when no event loop ran to its end (a test program), before the application goes.
    qAddPostRoutine(&HttpClient::endRequests);
}

} // namespace

HttpClient::HttpClient(const QString& baseUrl, QObject* parent)
    : QObject(parent), m_baseUrl(baseUrl), m_network(new QNetworkAccessManager(this))
{
    // Cookies are no business of this client: the service speaks bearer tokens only.
    m_network->setCookieJar(nullptr);
    everyHttpClient().append(this);
    endRequestsWithTheApplication();
}

HttpClient::~HttpClient() { everyHttpClient().removeOne(this); }

void HttpClient::endRequests()
{
    g_requestsEnded = true;
    QList<QPointer<QNetworkReply>> running;
    for (HttpClient* client : std::as_const(everyHttpClient()))
        for (QNetworkReply* reply : client->m_network->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
            if (reply->isRunning())
                running.append(reply);
    for (const QPointer<QNetworkReply>& reply : std::as_const(running))
        if (reply && reply->isRunning())
            reply->abort();
    // The requests' coroutines resume from posted calls, and their callers may post more on their
    // way out; no event loop will run again to deliver them, nor to delete the clients let go of
    // meanwhile (and their network threads with them), so it is done here, a bounded number of
    // rounds for callers that wait on something else.
    const auto waiting = [] {
        return std::any_of(everyHttpClient().cbegin(), everyHttpClient().cend(),
                           [](const HttpClient* c) { return c->inFlight() > 0; });
    };
    for (int round = 0; round < 8 && (round == 0 || waiting()); ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void HttpClient::setBaseUrl(const QString& baseUrl) { m_baseUrl = baseUrl; }

namespace {
bool isAbsolute(const QString& path)
{
    return path.startsWith(u"https://"_s, Qt::CaseInsensitive) || path.startsWith(u"http://"_s, Qt::CaseInsensitive);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    if (!a.isValid() || !b.isValid())
        return false;
    const auto port = [](const QUrl& u) {
        return u.port(u.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}
} // namespace

QUrl HttpClient::resolve(const HttpRequest& request) const
{
    QString text = isAbsolute(request.path) ? request.path : m_baseUrl + request.path;
    const QString query = encodeQuery(request.query);
    if (!query.isEmpty())
        text += (text.contains(u'?') ? u'&' : u'?') + query;
    return QUrl::fromEncoded(text.toUtf8(), isAbsolute(request.path) ? QUrl::TolerantMode : QUrl::StrictMode);
}

bool HttpClient::isServiceOrigin(const QUrl& url) const { return sameOrigin(url, QUrl(m_baseUrl)); }

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequest request)
{
    // Counted until the frame ends, whichever way it ends; the counter outlives the client.
    const std::shared_ptr<int> counter = m_inFlight;
    ++*counter;
    const std::unique_ptr<int, void (*)(int*)> uncount(counter.get(), [](int* n) { --*n; });
    // Hooks added while this request runs do not join it half-way.
    const auto hooks = m_hooks;
    for (const auto& hook : hooks) {
        HookOutcome out = co_await hook->onRequest(request);
        if (out.kind == HookOutcome::Kind::Resolve)
            co_return std::move(*out.response);
        if (out.kind == HookOutcome::Kind::Reject)
            throw std::move(*out.error);
    }

    std::optional<HttpError> failure;
    HttpResponse response;
    try {
        response = co_await send(request);
    } catch (const HttpError& e) {
        failure = e;
    }

    if (!failure) {
        for (const auto& hook : hooks) {
            HookOutcome out = co_await hook->onResponse(response);
            if (out.kind == HookOutcome::Kind::Reject)
                throw std::move(*out.error);
        }
        co_return response;
    }

    for (const auto& hook : hooks) {
        HookOutcome out = co_await hook->onError(*failure);
        if (out.kind == HookOutcome::Kind::Resolve)
            co_return std::move(*out.response);
        if (out.kind == HookOutcome::Kind::Reject)
            throw std::move(*out.error);
    }
    throw std::move(*failure);
}

namespace {

// Watches one reply for the connect, send and receive limits and for the file it writes.
class ReplyWatch : public QObject {
public:
    enum class Expired { None, Connect, Send, Receive };

    ReplyWatch(QNetworkReply* reply, std::chrono::milliseconds connect, std::optional<std::chrono::milliseconds> send,
               std::chrono::milliseconds receive, bool uploading)
        : QObject(reply), m_reply(reply), m_send(send), m_receive(receive)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this]() {
            m_expired = m_phase;
            m_reply->abort();
        });
        m_phase = Expired::Connect;
        m_timer.start(connect);
        QObject::connect(reply, &QNetworkReply::uploadProgress, this, [this, uploading](qint64 sent, qint64) {
            if (sent > 0 && m_phase == Expired::Connect)
                enterSend(uploading);
            else if (m_phase == Expired::Send && m_send)
                m_timer.start(*m_send);
        });
        QObject::connect(reply, &QNetworkReply::requestSent, this, [this]() { enterReceive(); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this]() { activity(); });
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this]() { activity(); });
        QObject::connect(reply, &QNetworkReply::finished, this, [this]() { m_timer.stop(); });
    }

    Expired expired() const { return m_expired; }

private:
    void enterSend(bool uploading)
    {
        m_phase = Expired::Send;
        if (m_send)
            m_timer.start(*m_send);
        else
            m_timer.stop();
        Q_UNUSED(uploading);
    }
    void enterReceive()
    {
        m_phase = Expired::Receive;
        m_timer.start(m_receive);
    }
    void activity()
    {
        if (m_phase != Expired::Receive)
            m_phase = Expired::Receive;
        m_timer.start(m_receive);
    }

    QNetworkReply* m_reply;
    std::optional<std::chrono::milliseconds> m_send;
    std::chrono::milliseconds m_receive;
    QTimer m_timer;
    Expired m_phase = Expired::None;
    Expired m_expired = Expired::None;
};

} // namespace

HttpError::Kind HttpError::kindOf(QNetworkReply::NetworkError error, bool certificateRefused)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    // The connection closed before the answer and the request could not be sent again.
    case QNetworkReply::ContentReSendError:
        return HttpError::Kind::ConnectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpError::Kind::ConnectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return certificateRefused ? HttpError::Kind::BadCertificate : HttpError::Kind::ConnectionError;
    case QNetworkReply::OperationCanceledError:
        return HttpError::Kind::Cancelled;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::ProtocolFailure:
        return HttpError::Kind::BadResponse;
    default:
        return HttpError::Kind::Unknown;
    }
}

namespace {

// Qt refuses by itself a packed answer that unpacks far beyond its packed size (its bound on
// what a small answer may become), failing the reply with its "Decompression failed" text;
// such an answer is as refused as one past our own bound.
bool unpackingRefused(const QNetworkReply& reply)
{
    if (reply.error() != QNetworkReply::UnknownContentError)
        return false;
    // Qt's own wording, in whichever language Qt's texts were loaded.
    const QString refusal = QCoreApplication::translate("QHttp", "Decompression failed: %1").arg(QString());
    return reply.errorString().startsWith(refusal);
}

// A JSON answer the reader refuses (too deep, too large) leaves the body empty and says why
// in `refused`; one that is no JSON at all is kept as text.
HttpBody decodeBody(const QByteArray& data, ResponseType type, JsonFault* refused)
{
    HttpBody body;
    switch (type) {
    case ResponseType::Bytes:
        body.kind = HttpBody::Kind::Bytes;
        body.bytes = data;
        break;
    case ResponseType::Text:
        body.kind = HttpBody::Kind::Text;
        body.text = QString::fromUtf8(data);
        break;
    case ResponseType::Json:
        if (data.trimmed().isEmpty())
            break;
        const JsonFault fault =
            body.setJsonText(paddedJsonText(std::string_view(data.constData(), std::size_t(data.size()))),
                             kJsonMaxAnswerBytes);
        if (fault == JsonFault::TooDeep || fault == JsonFault::TooLarge) {
            *refused = fault;
        } else if (fault != JsonFault::None) {
            body.kind = HttpBody::Kind::Text;
            body.text = QString::fromUtf8(data);
        }
        break;
    }
    return body;
}

} // namespace

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    request.url = resolve(request);
    if (!request.maxBytes && request.responseType != ResponseType::Json)
        request.maxBytes = kBytesMaxAnswerBytes;
    if (g_requestsEnded)
        throw HttpError(HttpError::Kind::Cancelled, request, u"The application is ending."_s);
    const bool ownOrigin = isServiceOrigin(request.url);

    HttpHeaders headers;
    if (ownOrigin)
        headers = m_headers;
    headers.merge(request.headers);
    if (!ownOrigin) {
        // The bearer token and the device's identity never leave the service's own origin.
        headers.remove(u"Authorization"_s);
        headers.remove(u"X-Device-Id"_s);
        headers.remove(u"X-Device-Name"_s);
    } else if (request.withoutToken) {
        headers.remove(u"Authorization"_s);
    }

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     ownOrigin ? QNetworkRequest::SameOriginRedirectPolicy : QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setTransferTimeout(0);

    QByteArray payload;
    QHttpMultiPart* multipart = nullptr;
    if (request.multipart) {
        multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        const auto appendFields = [&]() {
            for (const auto& [name, value] : request.multipart->fields) {
                QHttpPart part;
                part.setRawHeader("Content-Disposition", multipartDisposition(name, std::nullopt));
                part.setBody(value.toUtf8());
                multipart->append(part);
            }
        };
        const auto appendFiles = [&]() {
            for (const auto& f : request.multipart->files) {
                QHttpPart part;
                if (f.path.isEmpty()) {
                    part.setBody(f.bytes);
                } else {
                    auto* file = new QFile(f.path, multipart);
                    if (!file->open(QIODevice::ReadOnly)) {
                        delete multipart;
                        throw HttpError(HttpError::Kind::Unknown, request, u"The file to upload cannot be read."_s);
                    }
                    part.setBodyDevice(file);
                }
                const QString fileName = f.fileName.isEmpty() ? QFileInfo(f.path).fileName() : f.fileName;
                part.setRawHeader("Content-Disposition", multipartDisposition(f.field, fileName));
                part.setHeader(QNetworkRequest::ContentTypeHeader,
                               f.contentType.isEmpty() ? u"application/octet-stream"_s : f.contentType);
                multipart->append(part);
            }
        };
        if (request.multipart->filesFirst) {
            appendFiles();
            appendFields();
        } else {
            appendFields();
            appendFiles();
        }
        headers.remove(u"Content-Type"_s);
    } else if (request.json) {
        const std::string text = dumpJson(*request.json);
        payload = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        if (!headers.contains(u"Content-Type"_s))
            headers.set(u"Content-Type"_s, u"application/json"_s);
    }

    for (const auto& [name, value] : headers.entries())
        req.setRawHeader(name.toUtf8(), value.isEmpty() ? QByteArray("") : value.toUtf8());
    request.sentHeaders = headers;

    const QByteArray verb = request.method.toUpper().toLatin1();
    QNetworkReply* reply = nullptr;
    if (multipart) {
        reply = m_network->sendCustomRequest(req, verb, multipart);
        multipart->setParent(reply);
    } else if (verb == "GET" && !request.json) {
        reply = m_network->get(req);
    } else if (request.extra.sendOnce) {
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        req.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
        auto* body = new OnceBody(payload, nullptr);
        reply = m_network->sendCustomRequest(req, verb, body);
        body->setParent(reply);
    } else {
        reply = m_network->sendCustomRequest(req, verb, payload);
    }

    auto* watch = new ReplyWatch(reply, connectTimeout, request.sendTimeout,
                                 request.receiveTimeout.value_or(receiveTimeout), multipart != nullptr);

    std::unique_ptr<QSaveFile> target;
    bool writeFailed = false;
    // Counted as written, so that a service announcing less than it sends cannot fill the disk.
    qint64 written = 0;
    bool tooLarge = false;
    if (!request.saveTo.isEmpty()) {
        target = std::make_unique<QSaveFile>(request.saveTo);
        if (!target->open(QIODevice::WriteOnly)) {
            reply->abort();
            reply->deleteLater();
            throw HttpError(HttpError::Kind::Unknown, request, u"The download file cannot be written."_s);
        }
    }
    if (request.onSendProgress)
        connect(reply, &QNetworkReply::uploadProgress, reply, request.onSendProgress);
    if (request.onReceiveProgress)
        connect(reply, &QNetworkReply::downloadProgress, reply, request.onReceiveProgress);

    // Set when the TLS handshake refused the certificate (see HttpError::kindOf).
    bool certificateRefused = false;
    QMetaObject::Connection certificateWatch;
#if QT_CONFIG(ssl)
    certificateWatch =
        connect(reply, &QNetworkReply::sslErrors, reply, [&certificateRefused](const QList<QSslError>& errors) {
            if (!errors.isEmpty())
                certificateRefused = true;
        });
#endif

    // A JSON answer is held in memory whole: one past the bound is cut off as soon as it is
    // announced or has arrived that far, before it can take the memory.
    bool oversized = false;
    QMetaObject::Connection sizeWatch;
    QMetaObject::Connection announceWatch;
    const bool jsonInMemory = !target && request.responseType == ResponseType::Json;
    if (jsonInMemory) {
        const auto measure = [&oversized, reply](qint64 bytes) {
            if (bytes > kJsonMaxAnswerBytes && !oversized) {
                oversized = true;
                reply->abort();
            }
        };
        announceWatch = connect(reply, &QNetworkReply::metaDataChanged, reply, [measure, reply]() {
            bool known = false;
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known)
                measure(announced);
        });
        sizeWatch =
            connect(reply, &QNetworkReply::readyRead, reply, [measure, reply]() { measure(reply->bytesAvailable()); });
    }

    bool success2xx = false;
    auto statusOf = [&]() { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    const auto successful = [&]() {
        const int s = statusOf();
        return s >= 200 && s < 300;
    };
    // A bounded answer that announces more than its bound is refused before any of it is read;
    // one held in memory is measured as it arrives (one streamed to a file, as it is written).
    QMetaObject::Connection boundAnnounced;
    QMetaObject::Connection boundHeld;
    if (request.maxBytes && !jsonInMemory) {
        boundAnnounced = connect(reply, &QNetworkReply::metaDataChanged, reply, [&, reply]() {
            bool known = false;
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known && announced > *request.maxBytes && successful() && !tooLarge) {
                tooLarge = true;
                reply->abort();
            }
        });
        if (!target)
            boundHeld = connect(reply, &QNetworkReply::readyRead, reply, [&, reply]() {
                if (reply->bytesAvailable() > *request.maxBytes && successful() && !tooLarge) {
                    tooLarge = true;
                    reply->abort();
                }
            });
    }
    QMetaObject::Connection writer;
    if (target) {
        writer = connect(reply, &QNetworkReply::readyRead, reply, [&, reply]() {
            if (successful() && !writeFailed && !tooLarge) {
                const QByteArray chunk = reply->readAll();
                written += chunk.size();
                if (request.maxBytes && written > *request.maxBytes) {
                    tooLarge = true;
                    reply->abort();
                } else if (target->write(chunk) < 0) {
                    writeFailed = true;
                    reply->abort();
                }
            }
        });
    }

    co_await qCoro(reply).waitForFinished();
    QObject::disconnect(writer);
    QObject::disconnect(certificateWatch);
    QObject::disconnect(sizeWatch);
    QObject::disconnect(announceWatch);
    QObject::disconnect(boundAnnounced);
    QObject::disconnect(boundHeld);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    const int status = statusOf();
    HttpResponse response;
    response.status = status;
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response.headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
    success2xx = status >= 200 && status < 300;

    if (target && success2xx && !tooLarge) {
        const QByteArray rest = reply->readAll();
        written += rest.size();
        if (request.maxBytes && written > *request.maxBytes)
            tooLarge = true;
        else if (!writeFailed && target->write(rest) < 0)
            writeFailed = true;
    }
    if (target && success2xx && !tooLarge) {
        if (reply->error() == QNetworkReply::NoError && !writeFailed && target->commit()) {
            response.request = request;
            co_return response;
        }
        target->cancelWriting();
    } else if (target) {
        target->cancelWriting();
    }

    JsonFault refused =
        oversized || (status > 0 && jsonInMemory && unpackingRefused(*reply)) ? JsonFault::TooLarge : JsonFault::None;
    if (!target && success2xx && request.maxBytes && !jsonInMemory && reply->bytesAvailable() > *request.maxBytes)
        tooLarge = true;
    if (status > 0 && !(target && success2xx) && refused == JsonFault::None && !tooLarge)
        response.body = decodeBody(reply->readAll(), request.responseType, &refused);
    response.request = request;

    const auto expired = watch->expired();
    if (expired != ReplyWatch::Expired::None) {
        const auto kind = expired == ReplyWatch::Expired::Connect ? HttpError::Kind::ConnectionTimeout
                          : expired == ReplyWatch::Expired::Send  ? HttpError::Kind::SendTimeout
                                                                  : HttpError::Kind::ReceiveTimeout;
        const QString text = kind == HttpError::Kind::ConnectionTimeout ? u"The connection to the service timed out."_s
                             : kind == HttpError::Kind::SendTimeout     ? u"Sending the request timed out."_s
                                                                        : u"Receiving the answer timed out."_s;
        throw HttpError(kind, request, text);
    }
    if (writeFailed)
        throw HttpError(HttpError::Kind::Unknown, request, u"The download file cannot be written."_s);
    if (tooLarge) {
        // No wording of its own: the client tells the user what it is (ApiClient::translate).
        HttpError error(HttpError::Kind::Cancelled, request, QString());
        error.tooLarge = true;
        throw error;
    }

    if (refused != JsonFault::None && status > 0) {
        HttpError error = HttpError::refusedAnswer(request, std::move(response), refused);
        qCWarning(lcHttp).noquote() << request.method << error.what();
        throw error;
    }

    if (status > 0) {
        if (success2xx && reply->error() == QNetworkReply::NoError)
            co_return response;
        if (!success2xx)
            throw HttpError(HttpError::Kind::BadResponse, request,
                            u"The service answered with HTTP status "_s + QString::number(status) + u'.', response);
    }
    throw HttpError(HttpError::kindOf(reply->error(), certificateRefused), request, reply->errorString());
}

} // namespace kv
