#pragma once
// Our HTTP layer over QNetworkAccessManager: one client per service address with a base URL,
// default headers, connect and receive time-outs, and a list of hooks that run in list order
// in each phase (request, answer, failure). Query strings and JSON bodies are built here, not
// by Qt, so that "+" is always encoded, a null value is written as the bare key and JSON
// bodies keep the order their keys were written in.
#include <QDateTime>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "util/json_text.h"
#include "util/json_view.h"

class QNetworkAccessManager;

namespace kv {

// Header names compare without regard to case. A header set to the empty text is sent
// empty; a header that was never set (or was removed) is not sent at all.
class HttpHeaders {
public:
    void set(const QString& name, const QString& value);
    void remove(const QString& name);
    std::optional<QString> value(const QString& name) const;
    bool contains(const QString& name) const { return value(name).has_value(); }
    // Every header of `over` replaces the one of the same name here.
    void merge(const HttpHeaders& over);
    const QList<std::pair<QString, QString>>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<std::pair<QString, QString>> m_entries;
};

enum class ResponseType { Json, Bytes, Text };

// Flags that travel with one request (also when a hook sends it again).
struct RequestExtras {
    bool offlineBypass = false;              // "offline_bypass"
    int rateLimitAttempt = 0;                // "rate_limit_attempt"
    bool rateLimitNoRetry = false;           // "rate_limit_no_retry"
    std::optional<QString> cacheFile;        // "cache_file"
    std::optional<QString> clientMutationId; // "client_mutation_id"
    bool offlineRefresh = false;             // "offline_refresh"
    // A write that must reach the service at most once: when the connection closes before its
    // answer, it fails rather than being sent again by the network layer on its own (which
    // re-sends a request whose connection closed while it waited for its answer).
    bool sendOnce = false;
};

// Flags an answer carries besides its body.
struct ResponseExtras {
    bool fromCache = false;                  // "from_cache": served from the local store
    std::optional<QDateTime> storedAt;       // "stored_at": when the cached answer was stored
    bool offline = false;                    // "offline": answered because the service is unreachable
    bool queued = false;                     // "queued": a write kept for later (status 202)
    std::optional<QString> clientMutationId; // "client_mutation_id" of the queued write
};

struct MultipartFile {
    QString field;
    QString path;        // local file, streamed while sending
    QString fileName;    // the name the service sees
    QString contentType; // empty: application/octet-stream
    QByteArray bytes{};  // sent from memory when `path` is empty
};

// The Content-Disposition of a multipart part. A field name and a file name go in the quoted
// form; what may not stand raw in a header ("%", quotes, backslashes, control characters such
// as line breaks, any byte beyond ASCII) is percent-encoded there, and a name that needed it
// also goes in the RFC 7578 / RFC 5987 `filename*=UTF-8''...` form, which carries it exactly.
// The name itself is never altered: decoding either form gives it back byte for byte.
QByteArray multipartDisposition(const QString& field, const std::optional<QString>& fileName);

struct MultipartForm {
    QList<std::pair<QString, QString>> fields;
    QList<MultipartFile> files;
    // Some forms must carry their file parts ahead of the plain fields.
    bool filesFirst = false;
};

// The ceiling of an answer read as bytes or text whose request names no bound of its own (an
// official file, a statement): the largest export the service makes.
inline constexpr qint64 kBytesMaxAnswerBytes = qint64(256) << 20;

struct HttpRequest {
    QString method = QStringLiteral("GET");
    // Relative to the base URL (already percent-encoded, see ApiPath), or an absolute address.
    QString path;
    // Query parameters in order; a null value is written as the bare key, a list repeats the key.
    Json query = Json::object();
    std::optional<Json> json;               // JSON body, keys in their order
    std::optional<MultipartForm> multipart; // multipart body (an upload)
    HttpHeaders headers;                    // per-request headers over the client's defaults
    // A signed address carries its own access: no bearer token, even to the service's origin.
    bool withoutToken = false;
    ResponseType responseType = ResponseType::Json;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    RequestExtras extra;
    QString saveTo; // when set, the answer's bytes go into this file instead of the body
    // The most bytes a successful answer read as bytes or text may take, in its file or in
    // memory. One that announces more is refused before any of it is read; one that runs past
    // it is cut off there. Nothing of it is kept and the request fails with `HttpError::tooLarge`.
    // Without one of its own, such an answer takes at most kBytesMaxAnswerBytes.
    std::optional<qint64> maxBytes;
    std::function<void(qint64 done, qint64 total)> onSendProgress;
    std::function<void(qint64 done, qint64 total)> onReceiveProgress;

    // Filled when the request is sent: the full address and the headers that went out.
    QUrl url;
    HttpHeaders sentHeaders;
};

// The decoded body of an answer, as the request's response type made it.
//
// A JSON answer is kept as its text (`source`) when the records' readers can read it in place:
// the tree is made from it only when value() is first asked, so an answer read into records
// never becomes a tree. Making and freeing the trees of pages cost many times their parse.
// The document its text was parsed into when it was taken is kept with it, so that the text
// is parsed once on its way to its records, not once to be taken and again to be read.
struct HttpBody {
    enum class Kind { None, Json, Text, Bytes };
    Kind kind = Kind::None;
    // Kind::Json: the value once made. Read it through value(); change it only through
    // setJson(), which lets go of the text it no longer matches (a body built as a tree, as
    // tests and hooks build theirs, has no source).
    mutable Json json;
    QString text;     // Kind::Text (also a JSON answer that did not parse)
    QByteArray bytes; // Kind::Bytes
    // Kind::Json: the answer's JSON text, shared by the copies of the answer.
    std::shared_ptr<const std::string> source;

    bool isJson() const { return kind == Kind::Json; }
    bool isObject() const;
    // The JSON value, or null for any other kind.
    const Json& value() const;
    // The value, moved out of the body.
    Json takeValue();
    // The JSON text to read in place, when the body came as one (a tree made from it since
    // holds the same value).
    const std::string* jsonText() const { return kind == Kind::Json && source ? source.get() : nullptr; }
    // Reads the body's JSON text in place with `read`, a reader of a view: from the document it
    // was parsed into when it was taken. None when the body has no such text, or (a body whose
    // text was set by hand) when simdjson refuses it. What `read` throws passes through.
    template <typename F>
    auto readText(F&& read) const -> std::optional<std::invoke_result_t<F&, JsonView>>
    {
        const std::string* text = jsonText();
        if (!text)
            return std::nullopt;
        if (m_document)
            return readJsonDocument(*m_document, read);
        return readAdmittedJsonText(*text, read);
    }
    void setJson(Json value);
    // Takes a JSON text as the body: kept as text, with its parsed document, when it reads in
    // place, else made the tree parseJson makes. On a fault (as parseJson gives it; `maxBytes`
    // 0: no bound) the body is left as it was.
    JsonFault setJsonText(std::string text, std::size_t maxBytes = 0);
    // The same for a text found to read in place when it was kept (jsonReadsInPlace): it is
    // still parsed, so that a text that is no JSON after all is refused as setJsonText refuses
    // it, but not walked again to ask whether it reads in place.
    JsonFault setAdmittedJsonText(std::string text);

private:
    JsonFault keepText(std::string text, std::size_t maxBytes, bool admitted);

    // With `source`: the document it was parsed into, shared by the copies of the answer and
    // gone with the last of them, or once the body's tree is made of it.
    mutable std::shared_ptr<const JsonDocument> m_document;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    HttpBody body;
    ResponseExtras extra;
    HttpRequest request;
};

// A failure of the HTTP layer: a transport failure, a time-out, or an answer whose status
// is not 2xx (then `response` holds it).
class HttpError : public std::exception {
public:
    enum class Kind {
        ConnectionError,
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        BadResponse,
        Cancelled,
        Unknown
    };

    HttpError(Kind kind, HttpRequest request, QString description, std::optional<HttpResponse> response = std::nullopt,
              std::exception_ptr cause = nullptr);

    Kind kind;
    HttpRequest request;
    std::optional<HttpResponse> response;
    std::exception_ptr cause; // e.g. the offline layer's own refusal
    QString description;      // the layer's own wording, may be empty
    bool tooLarge = false;    // an answer refused at its request's `maxBytes`
    // A JSON answer refused unread, nested too deeply or larger than kJsonMaxAnswerBytes:
    // `response` keeps its status and headers, never its body.
    JsonFault refused = JsonFault::None;

    const char* what() const noexcept override { return m_what.c_str(); }

    // The kind of a transport failure of Qt's network layer. A broken TLS handshake is a bad
    // certificate only when the certificate was refused (the reply reported SSL errors);
    // otherwise the connection broke off, as when a network drops mid-handshake.
    static Kind kindOf(QNetworkReply::NetworkError error, bool certificateRefused);

    // The failure of an answer whose JSON was refused (see `refused`). It has no wording of
    // its own: the client tells the user what it is (one too large says so, one too deep gets
    // the generic failure), the log what() ("... nested too deeply").
    static HttpError refusedAnswer(HttpRequest request, HttpResponse response, JsonFault fault);

private:
    std::string m_what;
};

// What a hook decides in one phase.
struct HookOutcome {
    enum class Kind { Next, Resolve, Reject };
    Kind kind = Kind::Next;
    std::optional<HttpResponse> response; // Resolve
    std::optional<HttpError> error;       // Reject

    static HookOutcome next() { return {}; }
    static HookOutcome resolve(HttpResponse r) { return {Kind::Resolve, std::move(r), std::nullopt}; }
    static HookOutcome reject(HttpError e) { return {Kind::Reject, std::nullopt, std::move(e)}; }
};

// A request hook. Request phase: may change the request, answer it (Resolve) or refuse it
// (Reject); either ends the request there. Answer phase: Next or Reject (the caller gets the
// failure). Failure phase: Next passes the (possibly changed) failure on, Resolve turns it
// into an answer, Reject ends the chain with the given failure.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual QCoro::Task<HookOutcome> onRequest(HttpRequest& request);
    virtual QCoro::Task<HookOutcome> onResponse(HttpResponse& response);
    virtual QCoro::Task<HookOutcome> onError(HttpError& error);
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(const QString& baseUrl, QObject* parent = nullptr);
    ~HttpClient() override;

    QString baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString& baseUrl);

    // Default headers of every request sent to the service's own origin.
    HttpHeaders& headers() { return m_headers; }
    const HttpHeaders& headers() const { return m_headers; }

    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds receiveTimeout{std::chrono::seconds(30)};

    void addInterceptor(std::shared_ptr<HttpInterceptor> hook) { m_hooks.push_back(std::move(hook)); }
    const std::vector<std::shared_ptr<HttpInterceptor>>& interceptors() const { return m_hooks; }
    // Requests started through fetch() that have not ended yet (tests wait for none before
    // tearing a client down, so no coroutine is left waiting on a reply that is gone).
    int inFlight() const { return *m_inFlight; }

    // Ends every request of every client of this process that still waits for its answer: each
    // caller gets a Cancelled failure, and no request starts afterwards. The application's end
    // calls it (when it quits, and as it is destroyed), so that no coroutine is left waiting on
    // a reply for ever and no client's network thread outlives the application.
    static void endRequests();

    // Sends the request through every hook; yields a 2xx answer or throws HttpError.
    QCoro::Task<HttpResponse> fetch(HttpRequest request);

    // The full address of a request: base URL + path (or the absolute path) + our query.
    QUrl resolve(const HttpRequest& request) const;
    // True when the address has the scheme, host and port of the base URL.
    bool isServiceOrigin(const QUrl& url) const;

    static QString encodeQuery(const Json& query);

    QNetworkAccessManager* network() const { return m_network; }

private:
    QCoro::Task<HttpResponse> send(HttpRequest request);

    QString m_baseUrl;
    HttpHeaders m_headers;
    std::vector<std::shared_ptr<HttpInterceptor>> m_hooks;
    std::shared_ptr<int> m_inFlight = std::make_shared<int>(0);
    QNetworkAccessManager* m_network;
};

} // namespace kv
