/*
 * Fetches documentation answers and turns them into records, falling back from memory to the site
 * and then to the offline store. The public readers build a query and call get, which returns the
 * kept text, and recordsOf parses that text on each call. Site answers go to memory and to the
 * store under one key; a stored copy is used only after the site has failed. When neither serves,
 * get throws DocsUnavailable.
 */
#include "features/help/logic/docs_client.h"

#include <QLoggingCategory>

#include "offline/local_store.h"
#include "services/http/http_client.h"
#include "util/json_text.h"
#include "util/json_view.h"

#include <type_traits>

namespace kv {

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcDocs, "kv.help.docs")

// An answer kept as text: an object or an array as dumpJson writes it, the text the store keeps
// of its tree; none for any other value. A text simdjson reads otherwise than the tree (a
// repeated key, -0, an integer past 64 bits) is read through the tree and kept as its dump.
template <typename V>
std::optional<std::string> keptText(const V& root)
{
    if (!(root.is_object() || root.is_array()))
        return std::nullopt;
    std::string text;
    dumpJson(root, text);
    // Grows the capacity only, not the size: the parser needs kJsonPadding bytes past the end to
    // read the text where it lies.
    text.reserve(text.size() + kJsonPadding);
    return text;
}

// The records `read` gives of a kept text (always JSON: it was read once to be kept).
template <typename F>
auto recordsOf(const DocsAnswer& answer, F read) -> std::invoke_result_t<F&, JsonView>
{
    const std::string& text = answer.body->text;
    auto records = answer.body->readsInPlace ? readAdmittedJsonText(text, read) : readJsonText(text, read);
    // A reading that gives nothing becomes an empty result of the same type, not an error.
    return records ? std::move(*records) : std::invoke_result_t<F&, JsonView>{};
}

} // namespace

// m_http is built from m_site, not from `site`, which has been moved from by then; this relies on
// m_site being declared first. The trailing slash goes because the paths given to get begin with
// one.
DocsClient::DocsClient(QUrl site, QObject* parent)
    : QObject(parent), m_site(std::move(site)),
      m_http(std::make_unique<HttpClient>(m_site.toString(QUrl::StripTrailingSlash)))
{
    m_http->connectTimeout = std::chrono::seconds(8);
    m_http->receiveTimeout = std::chrono::seconds(15);
}

// Defined here, where HttpClient is complete, as the unique_ptr must be able to delete it.
DocsClient::~DocsClient() = default;

QString DocsClient::cacheKey(const QString& path, const QMap<QString, QString>& query)
{
    return LocalStore::cacheKey(u"docs"_s, path, query);
}

// Asks the source at each call, so a store that opens or closes during the run is noticed. Null
// stands for no source, no store and an unavailable one alike.
std::shared_ptr<LocalStore> DocsClient::store() const
{
    std::shared_ptr<LocalStore> store = m_store ? m_store() : nullptr;
    return store && store->available() ? store : nullptr;
}

QCoro::Task<DocsAnswer> DocsClient::get(QString path, QList<std::pair<QString, QString>> query)
{
    // Sorting by name gives one key to the same query in whatever order; a repeated name keeps its
    // last value. The language is part of the query, so each has its own entry.
    QMap<QString, QString> sorted;
    for (const auto& pair : query)
        sorted.insert(pair.first, pair.second);
    const QString key = cacheKey(path, sorted);
    // Only site answers enter m_memory, hence fromCache stays false here.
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
    // Kept as text because a catch handler cannot co_await: reading the stored copy has to wait
    // until after the try.
    QString failure;
    try {
        HttpResponse received = co_await m_http->fetch(std::move(request));
        response = std::move(received);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = u"documentation request failed"_s;
    }
    std::shared_ptr<DocsText> kept;
    if (response) {
        const QByteArray& bytes = response->body.bytes;
        bool inPlace = false;
        const auto read = [&inPlace](const auto& root) {
            // The reader is called with a view or with a tree, and the type it gets tells whether
            // this text can later be read in place.
            inPlace = std::is_same_v<std::decay_t<decltype(root)>, JsonView>;
            return keptText(root);
        };
        // The outer optional is empty when the text could not be read, the inner one when keptText
        // refused the root, as for a bare 42.
        std::optional<std::optional<std::string>> text =
            readJsonText(std::string_view(bytes.constData(), std::size_t(bytes.size())), read, nullptr,
                         std::size_t(kDocsMaxAnswerBytes));
        if (text && *text)
            kept = std::make_shared<DocsText>(DocsText{.text = std::move(**text), .readsInPlace = inPlace});
        else
            failure = u"unexpected documentation answer"_s;
    }
    if (failure.isEmpty()) {
        // Filled before the write below suspends, so a second call for the key meanwhile finds the
        // answer.
        m_memory[key] = kept;
        if (auto stored = store()) {
            // The write takes its string over, while the kept text is shared with m_memory and
            // must stay whole.
            std::string copy = kept->text;
            co_await stored->writeCacheText(key, std::move(copy));
        }
        DocsAnswer answer;
        answer.body = std::move(kept);
        co_return answer;
    }
    qCInfo(lcDocs).noquote() << "documentation" << path << "not read:" << failure;
    if (auto stored = store()) {
        std::optional<CacheText> entry = co_await stored->readCacheText(key);
        if (entry) {
            // Only a body that is an object or an array serves, as the first reading kept it.
            const auto shape = [](const auto& root) { return root.is_object() || root.is_array(); };
            const std::optional<bool> usable =
                entry->readsInPlace ? readAdmittedJsonText(entry->body, shape) : readJsonText(entry->body, shape);
            if (usable && *usable) {
                // Reallocates only when the spare room is too small for reading in place.
                if (entry->body.capacity() - entry->body.size() < kJsonPadding)
                    entry->body.reserve(entry->body.size() + kJsonPadding);
                DocsAnswer answer;
                answer.body = std::make_shared<DocsText>(
                    DocsText{.text = std::move(entry->body), .readsInPlace = entry->readsInPlace});
                // This copy is not put in m_memory, so the next call tries the site again.
                answer.fromCache = true;
                co_return answer;
            }
        }
    }
    // Carries the site's failure; a missing or unusable stored copy adds nothing to it.
    throw DocsUnavailable(failure.toStdString());
}

QCoro::Task<std::vector<DocSection>> DocsClient::sections(QString lang)
{
    QList<std::pair<QString, QString>> query;
    query.append({u"lang"_s, lang});
    DocsAnswer answer = co_await get(u"/api/pages.json"_s, std::move(query));
    co_return recordsOf(answer, [](const auto& body) { return readSections(body); });
}

QCoro::Task<std::vector<DocSearchEntry>> DocsClient::searchIndex(QString lang)
{
    QList<std::pair<QString, QString>> query;
    query.append({u"lang"_s, lang});
    DocsAnswer answer = co_await get(u"/search.json"_s, std::move(query));
    co_return recordsOf(answer, [](const auto& body) { return readSearchIndex(body); });
}

QCoro::Task<DocPage> DocsClient::page(QString path, QString lang)
{
    QList<std::pair<QString, QString>> query;
    query.append({u"path"_s, path});
    query.append({u"lang"_s, lang});
    DocsAnswer answer = co_await get(u"/api/page"_s, std::move(query));
    // Of the three readers only this one passes on that the answer was a stored copy.
    const bool fromCache = answer.fromCache;
    co_return recordsOf(answer, [&](const auto& body) { return DocPage::fromJson(path, body, fromCache); });
}

} // namespace kv
