#include "offline/offline_interceptor.h"

#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/optimistic.h"
#include "offline/outbox.h"
#include "offline/pending_mutation.h"
#include "offline/sync_engine.h"
#include "services/http/rate_limit_retry.h"
#include "services/offline_access.h"
#include "services/sync_paths.h"
#include "util/async.h"
#include "util/json_view.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;

const QString kDeviceIdHeader = u"X-Device-Id"_s;
const QString kDeviceNameHeader = u"X-Device-Name"_s;
const QString kOperationHeader = u"X-Operation-Id"_s;
const QString kMutationHeader = u"X-Client-Mutation-Id"_s;

QString hookMethod(const HttpRequest& request) { return request.method.toUpper(); }

bool hookIsWrite(const HttpRequest& request)
{
    const QString method = hookMethod(request);
    return method == u"POST"_s || method == u"PATCH"_s || method == u"PUT"_s || method == u"DELETE"_s;
}

bool hookIsGet(const HttpRequest& request) { return hookMethod(request) == u"GET"_s; }

// A GET whose answer is decoded JSON (not bytes, text or a stream into a file).
bool hookIsJsonGet(const HttpRequest& request)
{
    return hookIsGet(request) && request.responseType == ResponseType::Json && request.saveTo.isEmpty();
}

bool hookHasCacheFile(const HttpRequest& request)
{
    return request.extra.cacheFile && !request.extra.cacheFile->isEmpty();
}

// The body as the routing table reads it: a form (an upload) is no JSON object.
std::optional<Json> hookBodyOf(const HttpRequest& request)
{
    if (request.multipart)
        return Json("multipart form");
    return request.json;
}

bool hookIsAbsolute(const QString& path)
{
    return path.startsWith(u"https://"_s, Qt::CaseInsensitive) || path.startsWith(u"http://"_s, Qt::CaseInsensitive);
}

bool hookIsOfflineRefusal(const HttpError& error)
{
    if (!error.cause)
        return false;
    try {
        std::rethrow_exception(error.cause);
    } catch (const OfflineException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Stored bytes as the request asked for its answer; none when they hold JSON the reader
// refuses (nested too deeply or too large), as the service's own answer would be refused.
std::optional<HttpBody> hookBodyFromBytes(const QByteArray& bytes, ResponseType type)
{
    HttpBody body;
    switch (type) {
    case ResponseType::Bytes:
        body.kind = HttpBody::Kind::Bytes;
        body.bytes = bytes;
        break;
    case ResponseType::Text:
        body.kind = HttpBody::Kind::Text;
        body.text = QString::fromUtf8(bytes);
        break;
    case ResponseType::Json: {
        const JsonFault fault = body.setJsonText(
            paddedJsonText(std::string_view(bytes.constData(), std::size_t(bytes.size()))), kJsonMaxAnswerBytes);
        if (fault == JsonFault::TooDeep || fault == JsonFault::TooLarge)
            return std::nullopt;
        if (fault != JsonFault::None) {
            body.kind = HttpBody::Kind::Text;
            body.text = QString::fromUtf8(bytes);
        }
        break;
    }
    }
    return body;
}

// Whether a JSON text is the value null (blanks around it aside).
bool hookIsNullText(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return first != std::string_view::npos && text.substr(first, last - first + 1) == "null";
}

} // namespace

// One the store found to read in place is not walked again to ask, only parsed (a damaged one
// is still no answer). Only the text is taken from the hit: its time goes on with the answer.
std::optional<HttpBody> OfflineInterceptor::cachedBody(CacheTextHit& hit)
{
    if (hookIsNullText(hit.body))
        return std::nullopt;
    HttpBody body;
    const JsonFault fault =
        hit.readsInPlace ? body.setAdmittedJsonText(std::move(hit.body)) : body.setJsonText(std::move(hit.body));
    if (fault != JsonFault::None)
        return std::nullopt;
    return body;
}

OfflineInterceptor::OfflineInterceptor(OfflineHub& hub) : m_hub(hub) {}

// ---- helpers

bool OfflineInterceptor::isNetworkFailure(const HttpError& error)
{
    switch (error.kind) {
    case HttpError::Kind::ConnectionError:
    case HttpError::Kind::ConnectionTimeout:
    case HttpError::Kind::SendTimeout:
    case HttpError::Kind::ReceiveTimeout:
        return true;
    case HttpError::Kind::BadResponse: {
        const int status = error.response ? error.response->status : 0;
        if (status < 502 || status > 504)
            return false;
        // A gateway's answer means the service is out of reach; the service's own error
        // (with its "code") means it answered. Read where the answer's text lies.
        const std::optional<bool> serviceOwn =
            RateLimitRetryInterceptor::readBody(error.response, [](const auto& body) {
                const auto code = json::at(body, "code");
                return code && code->is_string();
            });
        return !serviceOwn.value_or(false);
    }
    case HttpError::Kind::BadCertificate:
    case HttpError::Kind::Cancelled:
    case HttpError::Kind::Unknown:
        // Unknown failures are local ones (a file that cannot be read or written): the
        // transport's own failures all have a kind of their own.
        return false;
    }
    return false;
}

QString OfflineInterceptor::headerSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c >= 32 && c <= 126) {
            out += QChar(static_cast<char16_t>(c));
            continue;
        }
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        for (const char b : bytes)
            out += u'%' + QString::number(static_cast<unsigned char>(b), 16).toUpper().rightJustified(2, u'0');
    }
    return out;
}

QString OfflineInterceptor::pathOf(const HttpRequest& request, const QString& baseUrl)
{
    const QString address = hookIsAbsolute(request.path) ? request.path : baseUrl + request.path;
    QString path = QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode).path(QUrl::FullyEncoded);
    QString basePath = QUrl(baseUrl).path(QUrl::FullyEncoded);
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    if (!basePath.isEmpty() && path.startsWith(basePath)
        && (path.size() == basePath.size() || path.at(basePath.size()) == u'/'))
        path = path.mid(basePath.size());
    return path.isEmpty() ? u"/"_s : path;
}

OfflineInterceptor::Query OfflineInterceptor::queryOf(const HttpRequest& request)
{
    Query query;
    if (!request.query.is_object())
        return query;
    const auto textOf = [](const Json& v) { return v.is_null() ? QString() : json::textOf(v); };
    for (auto it = request.query.begin(); it != request.query.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        if (it->is_array()) {
            QStringList parts;
            for (const Json& e : *it)
                parts << textOf(e);
            query.insert(name, parts.join(u','));
        } else {
            query.insert(name, textOf(*it));
        }
    }
    return query;
}

bool OfflineInterceptor::ownOrigin(const HttpRequest& request) const
{
    const HttpClient* client = m_hub.client();
    return client && client->isServiceOrigin(client->resolve(request));
}

QString OfflineInterceptor::pathOf(const HttpRequest& request) const
{
    const HttpClient* client = m_hub.client();
    return pathOf(request, client ? client->baseUrl() : QString());
}

HttpError OfflineInterceptor::offlineError(const HttpRequest& request, const OfflineException& refusal,
                                           const HttpError* incoming)
{
    return HttpError(HttpError::Kind::ConnectionError, request, refusal.messageKey,
                     incoming ? incoming->response : std::nullopt, std::make_exception_ptr(refusal));
}

HttpResponse OfflineInterceptor::cached(const HttpRequest& request, Json body, const QDateTime& storedAt, bool offline)
{
    HttpBody made;
    made.setJson(std::move(body));
    return cached(request, std::move(made), storedAt, offline);
}

HttpResponse OfflineInterceptor::cached(const HttpRequest& request, HttpBody body, const QDateTime& storedAt,
                                        bool offline)
{
    if (offline)
        m_hub.noteServedFromCache(storedAt);
    HttpResponse response;
    response.status = 200;
    response.body = std::move(body);
    response.extra.fromCache = true;
    response.extra.storedAt = storedAt.toUTC();
    response.extra.offline = offline;
    response.request = request;
    if (const HttpClient* client = m_hub.client())
        response.request.url = client->resolve(request);
    return response;
}

// ---- answers made here

QCoro::Task<std::optional<HttpResponse>> OfflineInterceptor::fromCache(HttpRequest request)
{
    const QString path = pathOf(request);
    const Query query = queryOf(request);
    if (!m_hub.outbox().laysOver(m_hub.userScope(), path)) {
        // No pending change to lay over it: the answer goes on as the text it was stored as, or
        // the text made of the cached lists it is derived from, for the records' readers to read
        // in place. A stored body that is no JSON, or null, is no answer, as the tree's reading
        // has it: the lists may then give one.
        std::optional<CacheTextHit> hit = co_await m_hub.cache().exactText(path, query);
        std::optional<HttpBody> stored = hit ? cachedBody(*hit) : std::nullopt;
        if (stored)
            co_return cached(request, std::move(*stored), hit->storedAt, true);
        std::optional<CacheTextHit> derived = co_await m_hub.cache().derive(path, query);
        HttpBody made;
        if (!derived || made.setJsonText(std::move(derived->body)) != JsonFault::None)
            co_return std::nullopt;
        co_return cached(request, std::move(made), derived->storedAt, true);
    }
    // The changes lie on the list's text where they edit rows of a list; else on the tree of
    // the answer, the one the cache resolves.
    std::optional<CacheTextHit> text = co_await m_hub.cache().exactText(path, query);
    if (!text)
        text = co_await m_hub.cache().derive(path, query);
    std::optional<CacheHit> hit;
    if (text) {
        if (std::optional<std::string> shown = m_hub.outbox().overlayText(m_hub.userScope(), path, query, text->body)) {
            HttpBody made;
            if (made.setJsonText(std::move(*shown)) == JsonFault::None)
                co_return cached(request, std::move(made), text->storedAt, true);
        }
        hit = CacheHit{parseJson(text->body), text->storedAt};
    }
    std::optional<Json> body = m_hub.outbox().overlay(m_hub.userScope(), path, query,
                                                      hit ? std::optional<Json>(std::move(hit->body)) : std::nullopt);
    if (!body)
        co_return std::nullopt;
    // A body made from pending changes alone is as new as now.
    const QDateTime storedAt = hit ? hit->storedAt : m_hub.now();
    co_return cached(request, std::move(*body), storedAt, true);
}

QCoro::Task<std::optional<HttpResponse>> OfflineInterceptor::storedFile(HttpRequest request)
{
    if (!hookHasCacheFile(request))
        co_return std::nullopt;
    const std::optional<QByteArray> bytes = co_await m_hub.store().readFile(*request.extra.cacheFile);
    if (!bytes)
        co_return std::nullopt;
    HttpResponse response;
    response.status = 200;
    response.extra.fromCache = true;
    if (!request.saveTo.isEmpty()) {
        // The caller reads a streamed download from its file, not from the body.
        QSaveFile target(request.saveTo);
        if (!target.open(QIODevice::WriteOnly) || target.write(*bytes) != bytes->size() || !target.commit())
            co_return std::nullopt;
    } else {
        std::optional<HttpBody> body = hookBodyFromBytes(*bytes, request.responseType);
        if (!body)
            co_return std::nullopt;
        response.body = std::move(*body);
    }
    if (const HttpClient* client = m_hub.client())
        request.url = client->resolve(request);
    response.request = std::move(request);
    co_return response;
}

QCoro::Task<HttpResponse> OfflineInterceptor::queue(HttpRequest request, OutboxRoute route)
{
    std::optional<Json> body;
    if (request.json && request.json->is_object())
        body = *request.json;
    const QString method = hookMethod(request);
    const QString path = pathOf(request);
    const QueuedMutation queued = co_await m_hub.optimistic().queue(std::move(route), method, path, std::move(body),
                                                                    request.extra.clientMutationId);
    HttpResponse response;
    response.status = 202;
    if (queued.answer)
        response.body.setJson(*queued.answer);
    response.extra.queued = true;
    response.extra.clientMutationId =
        queued.change ? std::optional<QString>(queued.change->clientMutationId) : request.extra.clientMutationId;
    if (const HttpClient* client = m_hub.client())
        request.url = client->resolve(request);
    response.request = std::move(request);
    co_return response;
}

void OfflineInterceptor::revalidate(const HttpRequest& request, const QString& path, const Query& query)
{
    const QString key = m_hub.cache().key(path, query);
    HttpClient* client = m_hub.client();
    if (!client || m_revalidating->contains(key))
        return;
    m_revalidating->insert(key);
    HttpRequest again = request;
    again.extra.offlineRefresh = true;
    // Touches only what it holds: the hook may be gone when the refresh ends.
    launch(
        [running = m_revalidating, key, http = QPointer<HttpClient>(client),
         again = std::move(again)]() -> QCoro::Task<void> {
            if (http) {
                try {
                    // Its answer is stored on its way back through this hook.
                    co_await http->fetch(again);
                } catch (...) {
                    // A failed refresh leaves the cached answer as it was.
                }
            }
            running->remove(key);
        },
        u"offline refresh"_s);
}

// ---- request

QCoro::Task<HookOutcome> OfflineInterceptor::onRequest(HttpRequest& request)
{
    const bool bypass = request.extra.offlineBypass;
    if (!ownOrigin(request)) {
        // Another host: only a stored file stands in for it while the service is out of reach.
        if (!bypass && hookIsGet(request) && hookHasCacheFile(request) && m_hub.store().available()
            && !m_hub.isOnline()) {
            std::optional<HttpResponse> file;
            try {
                file = co_await storedFile(request);
            } catch (...) {
            }
            if (file)
                co_return HookOutcome::resolve(std::move(*file));
        }
        co_return HookOutcome::next();
    }

    const bool write = hookIsWrite(request);
    request.headers.set(kDeviceIdHeader, m_hub.deviceId());
    request.headers.set(kDeviceNameHeader, headerSafe(m_hub.deviceName()));
    if (!request.headers.contains(kOperationHeader))
        request.headers.set(kOperationHeader, m_hub.currentOperationId(write && !bypass));
    if (write) {
        QString id = request.extra.clientMutationId.value_or(QString());
        if (id.isEmpty()) {
            // The id the service will see is the one a queued copy must carry, so that the
            // service recognises a write it already applied before its answer was lost.
            const QString sent = request.headers.value(kMutationHeader).value_or(QString());
            id = sent.isEmpty() ? m_hub.newId() : sent;
        }
        request.extra.clientMutationId = id;
        if (!request.headers.contains(kMutationHeader))
            request.headers.set(kMutationHeader, id);
    }
    if (bypass || !m_hub.store().available())
        co_return HookOutcome::next();

    std::optional<HookOutcome> outcome;
    std::optional<OfflineException> refusal;
    try {
        outcome = co_await takeOverRequest(request);
    } catch (const OfflineException& e) {
        refusal = e;
    } catch (...) {
        // The hook's own trouble never fails a request: it goes to the service.
    }
    if (refusal)
        co_return HookOutcome::reject(offlineError(request, *refusal));
    if (outcome)
        co_return std::move(*outcome);
    co_return HookOutcome::next();
}

QCoro::Task<std::optional<HookOutcome>> OfflineInterceptor::takeOverRequest(HttpRequest& request)
{
    const QString path = pathOf(request);
    const Query query = queryOf(request);
    const bool online = m_hub.isOnline();

    if (hookIsJsonGet(request) && !request.extra.offlineRefresh) {
        if (const std::optional<CacheFamily> family = m_hub.contracts().cacheFamilyOf(path)) {
            // With no pending change to lay over it, the cached answer goes on as its stored text,
            // for the records' readers to read in place; else as the tree the changes lie on.
            // A body that is no JSON, or null, is no cached answer, as the tree's reading has it.
            std::optional<HttpBody> body;
            QDateTime storedAt;
            std::optional<CacheTextHit> hit = co_await m_hub.cache().exactText(path, query);
            if (hit && !hookIsNullText(hit->body)) {
                storedAt = hit->storedAt;
                if (!m_hub.outbox().laysOver(m_hub.userScope(), path)) {
                    body = cachedBody(*hit);
                } else if (std::optional<std::string> shown =
                               m_hub.outbox().overlayText(m_hub.userScope(), path, query, hit->body)) {
                    HttpBody text;
                    if (text.setJsonText(std::move(*shown)) == JsonFault::None)
                        body = std::move(text);
                } else if (Json tree = parseJson(hit->body); !tree.is_discarded()) {
                    // The tree is overlay()'s to lay the changes on where it is.
                    std::optional<Json> shown = m_hub.outbox().overlay(m_hub.userScope(), path, query, std::move(tree));
                    if (shown) {
                        body.emplace();
                        body->setJson(std::move(*shown));
                    }
                }
            }
            if (body && m_hub.cache().isClean(path, storedAt)) {
                const qint64 ageMs = storedAt.msecsTo(m_hub.now());
                const qint64 ttlMs = std::chrono::milliseconds(family->ttl).count();
                const qint64 maxStaleMs = std::chrono::milliseconds(family->maxStale()).count();
                if (ageMs < maxStaleMs) {
                    if (ageMs >= ttlMs && online)
                        revalidate(request, path, query);
                    HttpResponse answer = cached(request, std::move(*body), storedAt, !online);
                    co_return HookOutcome::resolve(std::move(answer));
                }
            }
        }
        if (!online) {
            std::optional<HttpResponse> answer = co_await fromCache(request);
            if (answer)
                co_return HookOutcome::resolve(std::move(*answer));
        }
        co_return std::nullopt;
    }

    if (hookIsGet(request) && !online && hookHasCacheFile(request)) {
        std::optional<HttpResponse> file = co_await storedFile(request);
        if (file)
            co_return HookOutcome::resolve(std::move(*file));
        co_return std::nullopt;
    }

    if (hookIsWrite(request) && !online) {
        std::optional<OutboxRoute> route = m_hub.contracts().classify(hookMethod(request), path, hookBodyOf(request));
        if (route) {
            HttpResponse answer = co_await queue(request, std::move(*route));
            co_return HookOutcome::resolve(std::move(answer));
        }
    }
    co_return std::nullopt;
}

// ---- answer

QCoro::Task<HookOutcome> OfflineInterceptor::onResponse(HttpResponse& response)
{
    const HttpRequest& request = response.request;
    const bool own = ownOrigin(request);
    if (own)
        m_hub.engine().reportReachable();
    if (request.extra.offlineBypass || response.status < 200 || response.status > 299 || !m_hub.store().available())
        co_return HookOutcome::next();
    try {
        if (own)
            co_await keepAnswer(response);
        else if (hookIsGet(request) && hookHasCacheFile(request))
            co_await keepFile(response);
    } catch (...) {
        // Keeping an answer never fails it.
    }
    co_return HookOutcome::next();
}

QCoro::Task<void> OfflineInterceptor::keepFile(const HttpResponse& response)
{
    const HttpRequest& request = response.request;
    // A download streamed to its file is stored from it, a chunk at a time.
    if (!request.saveTo.isEmpty() && !response.extra.fromCache)
        co_await m_hub.store().writeFileFrom(*request.extra.cacheFile, request.saveTo);
    else if (request.saveTo.isEmpty() && response.body.kind == HttpBody::Kind::Bytes)
        co_await m_hub.store().writeFile(*request.extra.cacheFile, response.body.bytes);
}

QCoro::Task<void> OfflineInterceptor::keepAnswer(HttpResponse& response)
{
    const HttpRequest& request = response.request;
    const QString path = pathOf(request);
    const Query query = queryOf(request);
    // What is kept of the answer is read from its text where it came as one, without a tree
    // made of it: the text to store is written from the text read in place, as dumpJson
    // writes the tree of the same answer.
    const std::string* text = response.body.jsonText();
    const bool signIn = path == syncpaths::signIn();
    const bool currentUser = path == syncpaths::currentUser();
    const bool kept = hookIsJsonGet(request);
    struct Reading {
        bool container = false;
        std::optional<Json> user; // the sign-in's user, kept as the current user's answer
        std::optional<QString> userId;
        bool namesUser = false;
        std::string stored;
    };
    const auto read = [&](const auto& data) {
        Reading r;
        r.container = data.is_object() || data.is_array();
        if (signIn && data.is_object()) {
            if (const auto user = json::at(data, "user"); user && user->is_object()) {
                r.namesUser = true;
                r.user = json::copyOf(user);
                if (const auto id = json::at(*user, "id"))
                    r.userId = json::textOf(id);
            }
        } else if (currentUser && data.is_object()) {
            if (const auto id = json::at(data, "id")) {
                r.namesUser = true;
                r.userId = json::textOf(id);
            }
        }
        if (kept && r.container)
            r.stored = dumpJson(data);
        return r;
    };
    // The body's own reading: the document its text was parsed into, not a parse of its own.
    std::optional<Reading> reading = response.body.readText(read);
    if (!reading)
        reading = read(response.body.value());

    // The signed-in user's scope comes first: nothing of a sign-in's answer may land in the
    // scope of whoever was signed in before.
    if (reading->namesUser) {
        co_await m_hub.setSessionUser(reading->userId);
        if (reading->user) {
            const QString mePath = syncpaths::currentUser();
            const Query noQuery;
            co_await m_hub.cache().put(mePath, noQuery, std::move(*reading->user));
        }
    }

    if (kept && reading->container) {
        const std::optional<QString> etag = response.headers.value(u"etag"_s);
        // The changes lie on the text as stored, which holds what the tree would (a -0 or a
        // repeated key of the service's text is written as the tree reads it), not on the
        // service's own text.
        std::optional<std::string> base;
        if (m_hub.outbox().laysOver(m_hub.userScope(), path))
            base = reading->stored;
        co_await m_hub.cache().putText(path, query, std::move(reading->stored), etag);
        // Looked at once the answer is stored: a change may have been queued meanwhile. The
        // answer the changes lie on is the one value made of it.
        if (m_hub.outbox().laysOver(m_hub.userScope(), path)) {
            std::optional<std::string> shownText;
            if (base)
                shownText = m_hub.outbox().overlayText(m_hub.userScope(), path, query, *base);
            HttpBody made;
            if (shownText && made.setJsonText(std::move(*shownText)) == JsonFault::None) {
                response.body = std::move(made);
            } else {
                Json base = text ? parseJson(*text) : response.body.value();
                std::optional<Json> shown = m_hub.outbox().overlay(m_hub.userScope(), path, query, std::move(base));
                if (shown)
                    response.body.setJson(std::move(*shown));
            }
        }
        response.extra.fromCache = false;
    } else if (hookIsGet(request) && hookHasCacheFile(request)) {
        co_await keepFile(response);
    }

    if (hookIsWrite(request)) {
        // Answers stored before this write may no longer be true.
        const std::optional<QString> company = companyOfPath(path);
        m_hub.cache().markDirty(company ? syncpaths::dossier(*company) : path);
    }
}

// ---- failure

QCoro::Task<HookOutcome> OfflineInterceptor::onError(HttpError& error)
{
    const HttpRequest& request = error.request;
    if (request.extra.offlineBypass)
        co_return HookOutcome::next();
    const bool network = isNetworkFailure(error);

    if (!ownOrigin(request)) {
        // Another host's failure says nothing about the service; a stored file may stand in.
        if (network && hookIsGet(request) && hookHasCacheFile(request) && m_hub.store().available()) {
            std::optional<HttpResponse> file;
            try {
                file = co_await storedFile(request);
            } catch (...) {
            }
            if (file)
                co_return HookOutcome::resolve(std::move(*file));
        }
        co_return HookOutcome::next();
    }
    // Already this layer's refusal (of a request sent again by an earlier hook).
    if (hookIsOfflineRefusal(error))
        co_return HookOutcome::next();

    if (!network) {
        if (error.response && error.response->status > 0)
            m_hub.engine().reportReachable();
        co_return HookOutcome::next();
    }
    // A time-out while sending or receiving means the service took the request: it is slow,
    // not out of reach.
    if (error.kind != HttpError::Kind::SendTimeout && error.kind != HttpError::Kind::ReceiveTimeout)
        m_hub.engine().reportUnreachable();
    if (!m_hub.store().available())
        co_return HookOutcome::next();

    std::optional<HookOutcome> outcome;
    std::optional<OfflineException> refusal;
    try {
        outcome = co_await takeOverFailure(error);
    } catch (const OfflineException& e) {
        refusal = e;
    } catch (...) {
        // The incoming failure goes on unchanged.
    }
    if (refusal)
        co_return HookOutcome::reject(offlineError(request, *refusal, &error));
    if (outcome)
        co_return std::move(*outcome);
    co_return HookOutcome::next();
}

QCoro::Task<std::optional<HookOutcome>> OfflineInterceptor::takeOverFailure(HttpError& error)
{
    const HttpRequest& request = error.request;
    if (hookIsJsonGet(request)) {
        std::optional<HttpResponse> answer = co_await fromCache(request);
        if (!answer)
            throw OfflineException(u"offline.not_available"_s, false);
        co_return HookOutcome::resolve(std::move(*answer));
    }
    if (hookIsGet(request)) {
        std::optional<HttpResponse> file = co_await storedFile(request);
        if (!file)
            throw OfflineException(u"offline.requires_connection"_s, true);
        co_return HookOutcome::resolve(std::move(*file));
    }
    if (hookIsWrite(request)) {
        std::optional<OutboxRoute> route =
            m_hub.contracts().classify(hookMethod(request), pathOf(request), hookBodyOf(request));
        if (route) {
            HttpResponse answer = co_await queue(request, std::move(*route));
            co_return HookOutcome::resolve(std::move(answer));
        }
        const bool lost = error.kind == HttpError::Kind::ConnectionError
                          || error.kind == HttpError::Kind::ConnectionTimeout || error.kind == HttpError::Kind::Unknown;
        if (lost)
            throw OfflineException(u"offline.requires_connection"_s, true);
    }
    co_return std::nullopt;
}

} // namespace kv
