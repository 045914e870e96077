#pragma once
// Reads the documentation site: the tree, the search index and single pages, in the interface
// language. Its own HTTP client (no cookies, no token, no hooks of the service's); every answer
// is kept in memory for the run and written to the offline store's answer cache under the
// scope "docs", so that a stored copy serves when the site cannot be reached. An answer is
// bounded: one larger than kDocsMaxAnswerBytes fails like any other, and the copy serves.
//
// No tree of an answer is made: what is kept (in memory and in the store) is the text dumpJson
// writes of it, the very bytes the store kept when it was handed the tree, and the records are
// read from that text in place.
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/help/logic/docs_records.h"

namespace kv {

class HttpClient;
class LocalStore;

inline constexpr qint64 kDocsMaxAnswerBytes = qint64(4) << 20;

// A failed request (none of it is shown as it stands: the panel says its own words).
class DocsUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where stored copies go: the offline hub's store when there is one and its cache is open.
using DocsStoreSource = std::function<std::shared_ptr<LocalStore>()>;

// An answer's text as kept: an object or an array, as dumpJson writes it, with room past its
// end to be read where it lies.
struct DocsText {
    std::string text;
    // Known to read in place (then not walked again to ask).
    bool readsInPlace = false;
};

struct DocsAnswer {
    std::shared_ptr<const DocsText> body;
    bool fromCache = false;
};

class DocsClient : public QObject {
    Q_OBJECT
public:
    explicit DocsClient(QUrl site, QObject* parent = nullptr);
    ~DocsClient() override;

    const QUrl& site() const { return m_site; }
    void setStoreSource(DocsStoreSource source) { m_store = std::move(source); }

    virtual QCoro::Task<std::vector<DocSection>> sections(QString lang);
    virtual QCoro::Task<std::vector<DocSearchEntry>> searchIndex(QString lang);
    virtual QCoro::Task<DocPage> page(QString path, QString lang);

    // "docs|GET|<path>|<query sorted by name>".
    static QString cacheKey(const QString& path, const QMap<QString, QString>& query);

    // Requests sent to the site, for tests that count them.
    int requestsSent() const { return m_sent; }

protected:
    // The body of a GET, from memory, the site or the stored copy; throws DocsUnavailable.
    QCoro::Task<DocsAnswer> get(QString path, QList<std::pair<QString, QString>> query);

private:
    std::shared_ptr<LocalStore> store() const;

    QUrl m_site;
    std::unique_ptr<HttpClient> m_http;
    DocsStoreSource m_store;
    std::map<QString, std::shared_ptr<const DocsText>> m_memory;
    int m_sent = 0;
};

} // namespace kv
