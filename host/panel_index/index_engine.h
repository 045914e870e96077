#pragma once
// The offline index's worker side: the sealed database, the sealed documents beside it, the
// synchronisation, the downloads and the search. Used by one thread only (the index's
// worker); what it needs of the network it asks through `IndexNetwork`, which waits for the
// main thread's answer within a bound.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "models/dossier_token.h"
#include "panel_index/index_keys.h"
#include "util/json_text.h"

struct sqlite3;

namespace kv {
class SealedFiles;
class SealedVfs;
} // namespace kv

namespace kv::panel_index {

class PhraseCounts;

struct IndexStats {
    qint64 items = 0;
    qint64 files = 0;        // documents stored
    qint64 pendingFiles = 0; // documents waiting
    qint64 bytes = 0;        // every file under the index's folder
    bool running = false;
    std::optional<QString> lastError;
    bool operator==(const IndexStats&) const = default;
};

// One offline hit, ranked by the full-text index.
struct IndexHit {
    QString group; // sale, purchase, credit_note, bank, import, message or cloud
    qint64 remoteId = 0;
    QString title;
    std::optional<QString> party;
    std::optional<QString> date;
    std::optional<double> amount;
    std::optional<QString> snippet;
    std::optional<QString> status;
    std::optional<qint64> localFile; // the row id when its document is stored
};

// The network as the worker sees it: calls that block the worker (never the main thread)
// until the answer, a time limit or a purge.
struct IndexNetwork {
    std::function<std::optional<Json>(const DossierToken& dossier, const QString& kind, qint64 after)> fetchPage;
    std::function<std::optional<QByteArray>(const QUrl& url, qint64 maxBytes)> download;
    std::function<bool()> cancelled;
    std::function<void()> clearCancelled;
    std::function<void(const IndexStats&)> publish;
};

struct IndexEngineOptions {
    QString folder{};
    const char* baseVfs = nullptr; // tests stack fault-injecting file systems underneath
    std::function<qint64(const QString& folder)> freeBytes{};
    // The text of a PDF held in memory; none for anything else.
    std::function<std::optional<QString>(const QByteArray& bytes)> extractText{};
    // The same database and files unsealed: only the benchmark compares the two.
    bool plain = false;
};

class IndexEngine {
public:
    static constexpr qint64 kMaxDocumentBytes = 26'214'400;
    static constexpr qint64 kFreeBytesNeeded = 5'368'709'120;
    static constexpr qsizetype kMaxDocumentTextBytes = 1 << 20;
    static const QString kDatabaseName; // "index.db"

    explicit IndexEngine(IndexEngineOptions options);
    ~IndexEngine();
    IndexEngine(const IndexEngine&) = delete;
    IndexEngine& operator=(const IndexEngine&) = delete;

    // Makes sure the database is open under `keys`. A database that does not decrypt
    // (not a database, damaged, a page failing its tag) is thrown away with the documents
    // and made again; any other failure (busy, I/O, no memory) keeps every file and answers
    // false.
    bool open(const SharedKeys& keys);
    void close();

    void sync(const SharedKeys& keys, qint64 owner, const QStringList& dossiers, int maxFiles,
              const IndexNetwork& network);
    void retain(const SharedKeys& keys, const QStringList& dossiers);
    QList<IndexHit> search(const SharedKeys& keys, const QString& query, const DossierToken& dossier);
    // Needs no database: the sealed file of the row, opened with the files key.
    std::optional<QByteArray> readFile(const SharedKeys& keys, qint64 rowid) const;
    // Closes and removes the whole folder.
    void purge();
    IndexStats stats(std::optional<QString> error) const;

    bool running() const { return m_running; }
    sqlite3* connectionForTesting() const { return m_db; }

private:
    struct Row;
    int openDatabase();
    bool createSchema();
    void ensureFolder() const;
    void wipeFolder();
    void sweepFiles();
    void store(const Json& item, const QString& fetchKind, const DossierToken& dossier, qint64 cycle);
    void removeRows(const QString& condition, const QList<std::optional<QString>>& texts, std::optional<qint64> number);
    void retainOnQueue(const QStringList& dossiers);
    void downloadFiles(const IndexNetwork& network, int maxFiles);
    bool storeDocument(qint64 rowid, const QByteArray& bytes);
    bool exec(const char* sql);
    void publishDue(const IndexNetwork& network, bool force);

    IndexEngineOptions m_options;
    sqlite3* m_db = nullptr;
    std::unique_ptr<SealedVfs> m_vfs;
    std::unique_ptr<SealedFiles> m_files;
    SharedKeys m_keys;
    std::unique_ptr<PhraseCounts> m_counts;
    bool m_ranked = false;
    bool m_running = false;
    qint64 m_lastPublish = 0;
};

} // namespace kv::panel_index
