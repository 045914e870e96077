#pragma once
// What the offline index's tests share: a fake network that answers on a later turn of the
// event loop, an index over a private folder and an in-memory keychain, and a reader that
// opens the sealed database the way only a holder of the key can.
#include "panel_index/index_keys.h"
#include "panel_index/offline_index.h"

#include "offline/sealed_vfs.h"
#include "support/memory_secret_store.h"
#include "support/sqlite_db.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

namespace kvtest {

// Two dossiers of the signed-in user.
inline const QString kDossier = QStringLiteral("dos-acme");
inline const QString kOther = QStringLiteral("dos-bakkerij");

class FakeFetcher : public kv::panel_index::IndexFetcher {
public:
    struct Request {
        QString dossier, kind;
        qint64 after = 0;
    };
    // Pages by "dossier/kind/after"; a missing page answers none (a failure).
    QMap<QString, kv::Json> pages;
    // Bodies by address; a missing one answers none (404, 403, no connection).
    QMap<QString, QByteArray> documents;
    QList<Request> requests;
    QStringList downloads;
    // Requests held without an answer (a service that does not answer).
    bool holdPages = false;

    static QString pageKey(const QString& dossier, const QString& kind, qint64 after)
    {
        return dossier + u'/' + kind + u'/' + QString::number(after);
    }
    void setPage(const QString& dossier, const QString& kind, kv::Json items, std::optional<qint64> next = {},
                 qint64 after = 0)
    {
        kv::Json page = {{"items", std::move(items)}};
        if (next)
            page["next"] = *next;
        pages[pageKey(dossier, kind, after)] = page;
    }
    // Every kind of a dossier answers an empty last page.
    void emptyDossier(const QString& dossier)
    {
        for (const char* kind : {"documents", "bank", "imports"})
            setPage(dossier, QString::fromLatin1(kind), kv::Json::array());
    }

    void fetchPage(const kv::DossierToken& token, const QString& kind, qint64 after,
                   std::function<void(std::optional<kv::Json>)> done) override
    {
        const QString& dossier = token.text();
        requests << Request{dossier, kind, after};
        if (holdPages)
            return;
        std::optional<kv::Json> page;
        if (auto it = pages.constFind(pageKey(dossier, kind, after)); it != pages.constEnd())
            page = *it;
        QTimer::singleShot(0, [done, page] { done(page); });
    }
    void download(const QUrl& url, qint64 maxBytes, std::function<void(std::optional<QByteArray>)> done) override
    {
        downloads << url.toString();
        std::optional<QByteArray> body;
        if (auto it = documents.constFind(url.toString()); it != documents.constEnd())
            body = it->left(maxBytes + 1);
        QTimer::singleShot(0, [done, body] { done(body); });
    }
};

class IndexTest : public ::testing::Test {
public: // the tests' tables reach the fixture's parts
    static constexpr qint64 kPlentyFree = qint64(6) << 30;

    QTemporaryDir dir;
    MemorySecretStore secrets;
    FakeFetcher fetcher;
    qint64 freeBytes = kPlentyFree;
    bool offlineOn = true;
    const char* baseVfs = nullptr;
    std::function<std::optional<QString>(const QByteArray&)> extractText = [](const QByteArray& bytes)
        -> std::optional<QString> {
        // Test documents: "%PDF " then their words.
        if (!bytes.startsWith("%PDF "))
            return std::nullopt;
        return QString::fromUtf8(bytes.mid(5));
    };
    std::unique_ptr<kv::panel_index::OfflineIndex> index;
    QList<kv::panel_index::IndexStats> published;

    QString folder() const { return dir.path() + u"/panel-index"; }
    QString databasePath() const { return folder() + u"/index.db"; }

    void makeIndex()
    {
        index.reset();
        kv::panel_index::OfflineIndexOptions options;
        options.folder = folder();
        options.secrets = &secrets;
        options.fetcher = &fetcher;
        options.extractText = extractText;
        options.freeBytes = [this](const QString&) { return freeBytes; };
        options.offlineOn = [this] { return offlineOn; };
        options.baseVfs = baseVfs;
        index = std::make_unique<kv::panel_index::OfflineIndex>(options);
        QObject::connect(index.get(), &kv::panel_index::OfflineIndex::statsChanged,
                         [this](const kv::panel_index::IndexStats& stats) { published << stats; });
    }
    void SetUp() override { makeIndex(); }
    void TearDown() override { index.reset(); }

    void syncNow(qint64 owner, const QStringList& dossiers, int maxFiles = kv::panel_index::OfflineIndex::kNoFileLimit)
    {
        bool done = false;
        index->sync(owner, dossiers, maxFiles, [&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
    QList<kv::panel_index::IndexHit> searchNow(const QString& query, const QString& dossier)
    {
        std::optional<QList<kv::panel_index::IndexHit>> hits;
        index->search(query, kv::DossierToken{dossier},
                      [&](QList<kv::panel_index::IndexHit> found) { hits = std::move(found); });
        EXPECT_TRUE(runUntil([&] { return hits.has_value(); }));
        return hits.value_or(QList<kv::panel_index::IndexHit>());
    }
    std::optional<QByteArray> readNow(qint64 rowid)
    {
        bool done = false;
        std::optional<QByteArray> bytes;
        index->readFile(rowid, [&](std::optional<QByteArray> read) {
            bytes = std::move(read);
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return bytes;
    }
    kv::panel_index::IndexStats statsNow()
    {
        const qsizetype before = published.size();
        index->refreshStats();
        EXPECT_TRUE(runUntil([&] { return published.size() > before; }));
        return published.isEmpty() ? kv::panel_index::IndexStats{} : published.last();
    }
    // Waits for every job asked so far (the index answers in order).
    void settle() { searchNow(u"settle"_qs, u"none"_qs); }

    std::optional<QByteArray> masterKey() const
    {
        const auto it = secrets.items.constFind(kv::panel_index::IndexKeys::kItemName);
        if (it == secrets.items.constEnd())
            return std::nullopt;
        return QByteArray::fromBase64(it->toLatin1());
    }
    QByteArray pagesKey() const { return kv::panel_index::IndexKeys::derive(masterKey().value_or(QByteArray(32, 0)), "sqlite-vfs"); }
};

// Opens the sealed database with the key, as the index does (the index must be closed).
class SealedReader {
public:
    explicit SealedReader(const QByteArray& pagesKey, const QString& path) : m_vfs(pagesKey)
    {
        m_code = m_db.open(path, m_vfs.name(), SQLITE_OPEN_READWRITE);
        if (m_code == SQLITE_OK)
            m_code = kv::SealedVfs::prepareConnection(m_db.handle());
    }
    int code() const { return m_code; }
    SqliteDb& db() { return m_db; }

private:
    kv::SealedVfs m_vfs;
    SqliteDb m_db;
    int m_code = SQLITE_OK;
};

} // namespace kvtest
