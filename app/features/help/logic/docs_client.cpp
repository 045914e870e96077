#include "features/help/logic/docs_client.h"

#include <QLoggingCategory>

#include "offline/local_store.h"
#include "services/http/http_client.h"
#include "util/json_text.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcDocs, "kv.help.docs")

} // namespace

DocsClient::DocsClient(QUrl site, QObject* parent)
    : QObject(parent), m_site(std::move(site)),
      m_http(std::make_unique<HttpClient>(m_site.toString(QUrl::StripTrailingSlash)))
{
    m_http->connectTimeout = std::chrono::seconds(8);
    m_http->receiveTimeout = std::chrono::seconds(15);
}

DocsClient::~DocsClient() = default;

QString DocsClient::cacheKey(const QString& path, const QMap<QString, QString>& query)
{
    return LocalStore::cacheKey(u"docs"_s, path, query);
}

std::shared_ptr<LocalStore> DocsClient::store() const
{
    std::shared_ptr<LocalStore> store = m_store ? m_store() : nullptr;
    return store && store->available() ? store : nullptr;
}

QCoro::Task<DocsAnswer> DocsClient::get(QString path, QList<std::pair<QString, QString>> query)
{
    QMap<QString, QString> sorted;
    for (const auto& pair : query)
        sorted.insert(pair.first, pair.second);
    const QString key = cacheKey(path, sorted);
    if (const auto held = m_memory.find(key); held != m_memory.end()) {
        DocsAnswer answer;
        answer.body = held->second;
        co_return answer;
    }

    HttpRequest request;
    request.path = path;
    for (const auto& pair : query)
        request.query[pair.first.toStdString()] = pair.second.toStdString();
    request.headers.set(u"Accept"_s, u"application/json"_s);
    request.withoutToken = true;
    request.responseType = ResponseType::Bytes;
    request.maxBytes = kDocsMaxAnswerBytes;
    ++m_sent;
    std::optional<HttpResponse> response;
    QString failure;
    try {
        HttpResponse received = co_await m_http->fetch(std::move(request));
        response = std::move(received);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = u"documentation request failed"_s;
    }
    Json body;
    if (response) {
        body = parseJson(response->body.bytes, nullptr, std::size_t(kDocsMaxAnswerBytes));
        if (body.is_discarded() || !(body.is_object() || body.is_array()))
            failure = u"unexpected documentation answer"_s;
    }
    if (failure.isEmpty()) {
        m_memory[key] = body;
        if (auto stored = store()) {
            Json copy = body;
            co_await stored->writeCache(key, std::move(copy));
        }
        DocsAnswer answer;
        answer.body = std::move(body);
        co_return answer;
    }
    qCInfo(lcDocs).noquote() << "documentation" << path << "not read:" << failure;
    if (auto stored = store()) {
        std::optional<CacheEntry> entry = co_await stored->readCache(key);
        if (entry && (entry->body.is_object() || entry->body.is_array())) {
            DocsAnswer answer;
            answer.body = std::move(entry->body);
            answer.fromCache = true;
            co_return answer;
        }
    }
    throw DocsUnavailable(failure.toStdString());
}

QCoro::Task<std::vector<DocSection>> DocsClient::sections(QString lang)
{
    QList<std::pair<QString, QString>> query;
    query.append({u"lang"_s, lang});
    DocsAnswer answer = co_await get(u"/api/pages.json"_s, std::move(query));
    co_return readSections(answer.body);
}

QCoro::Task<std::vector<DocSearchEntry>> DocsClient::searchIndex(QString lang)
{
    QList<std::pair<QString, QString>> query;
    query.append({u"lang"_s, lang});
    DocsAnswer answer = co_await get(u"/search.json"_s, std::move(query));
    co_return readSearchIndex(answer.body);
}

QCoro::Task<DocPage> DocsClient::page(QString path, QString lang)
{
    QList<std::pair<QString, QString>> query;
    query.append({u"path"_s, path});
    query.append({u"lang"_s, lang});
    DocsAnswer answer = co_await get(u"/api/page"_s, std::move(query));
    co_return DocPage::fromJson(path, answer.body, answer.fromCache);
}

} // namespace kv
