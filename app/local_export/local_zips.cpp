#include "local_export/local_zips.h"

#include <QSet>

#include <zip.h>

#include <memory>
#include <set>

#include "local_export/local_export.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/prefetch.h"
#include "services/api_client.h"
#include "util/file_names.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

std::optional<QDate> zipsDateOf(const Json& file, const char* key)
{
    const Json* value = json::at(file, key);
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = json::fromUtf8(value->get<std::string>());
    // A date-time keeps its calendar date as written.
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

// The rows of a cached list answer: its "data" list, or the answer itself when it is a list.
std::vector<Json> zipsRowsOf(const Json& answer)
{
    const Json* list = answer.is_array() ? &answer : json::at(answer, "data");
    if (!list || !list->is_array())
        return {};
    return std::vector<Json>(list->begin(), list->end());
}

struct ZipsArchive {
    zip_source_t* source = nullptr;
    zip_t* archive = nullptr;
};

void zipsAdd(ZipsArchive& zip, const QString& name, const QByteArray& bytes)
{
    // libzip copies nothing: keep the bytes alive with the source it frees itself.
    void* copy = std::malloc(static_cast<std::size_t>(std::max<qsizetype>(bytes.size(), 1)));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    zip_source_t* entry = zip_source_buffer(zip.archive, copy, static_cast<zip_uint64_t>(bytes.size()), 1);
    if (!entry) {
        std::free(copy);
        throw std::runtime_error("zip entry");
    }
    const QByteArray utf8 = name.toUtf8();
    if (zip_file_add(zip.archive, utf8.constData(), entry, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(entry);
        throw std::runtime_error("zip entry");
    }
}

} // namespace

LocalFilesZip buildLocalZip(const std::vector<LocalZipEntry>& entries)
{
    LocalFilesZip out;
    zip_error_t error;
    zip_error_init(&error);
    ZipsArchive zip;
    zip.source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!zip.source)
        throw std::runtime_error("zip buffer");
    // Kept after zip_close so its bytes can be read back.
    zip_source_keep(zip.source);
    zip.archive = zip_open_from_source(zip.source, ZIP_TRUNCATE, &error);
    if (!zip.archive) {
        zip_source_free(zip.source);
        throw std::runtime_error("zip open");
    }
    const auto discard = [&] {
        zip_discard(zip.archive);
        zip_source_free(zip.source);
    };
    try {
        // "missing.txt" is ours: a file of that name gets another one.
        QSet<QString> taken{u"missing.txt"_s};
        for (const LocalZipEntry& entry : entries) {
            const qsizetype slash = entry.name.lastIndexOf(u'/');
            const QString base = safeFilename(slash < 0 ? entry.name : entry.name.mid(slash + 1));
            if (!entry.bytes) {
                out.missing.append(base);
                continue;
            }
            const QString name = uniqueFileName(base, [&](const QString& n) { return taken.contains(n.toLower()); });
            taken.insert(name.toLower());
            zipsAdd(zip, name, *entry.bytes);
            ++out.count;
        }
        if (!out.missing.isEmpty())
            zipsAdd(zip, u"missing.txt"_s, (out.missing.join(u'\n') + u'\n').toUtf8());
    } catch (...) {
        discard();
        throw;
    }
    if (zip_close(zip.archive) < 0) {
        discard();
        throw std::runtime_error("zip close");
    }
    zip_stat_t stat;
    if (zip_source_stat(zip.source, &stat) < 0 || zip_source_open(zip.source) < 0) {
        zip_source_free(zip.source);
        throw std::runtime_error("zip read");
    }
    out.bytes.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t read = zip_source_read(zip.source, out.bytes.data(), stat.size);
    zip_source_close(zip.source);
    zip_source_free(zip.source);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        throw std::runtime_error("zip read");
    return out;
}

bool codaFileInPeriod(const Json& file, QDate from, QDate to)
{
    const std::optional<QDate> start = zipsDateOf(file, "period_from");
    const std::optional<QDate> end = zipsDateOf(file, "period_to");
    if (start && to.isValid() && *start > to)
        return false;
    if (end && from.isValid() && *end < from)
        return false;
    return true;
}

QString codaEntryName(const Json& file)
{
    const Json* name = json::at(file, "filename");
    if (name && name->is_string()) {
        const QString text = json::fromUtf8(name->get<std::string>());
        const QString last = text.mid(text.lastIndexOf(u'/') + 1);
        if (!last.trimmed().isEmpty())
            return last;
    }
    return u"coda-"_s + json::textOf(json::at(file, "id")) + u".cod"_s;
}

QCoro::Task<LocalFilesZip> localCodaZip(OfflineHub* hub, QString companyToken, QDate from, QDate to)
{
    if (!hub || !hub->store().available())
        throw LocalExportRefused(u"lx.denied.storage"_s);
    LocalStore& store = hub->store();
    const QString base = u"/companies/"_s + seg(companyToken);
    const QString scope = hub->userScope();
    const QStringList below = co_await store.cacheKeys(scope + u"|GET|"_s + base + u'/');
    const QStringList itself = co_await store.cacheKeys(scope + u"|GET|"_s + base + u'|');
    if (below.isEmpty() && itself.isEmpty())
        throw LocalExportRefused(u"lx.denied.outside"_s);

    const QString list = base + u"/coda-files"_s;
    const QStringList keys = co_await store.cacheKeys(scope + u"|GET|"_s + list + u'|');
    if (keys.isEmpty())
        throw LocalExportUnavailable(u"bank-statements"_s, u"not_cached"_s);
    const std::vector<std::pair<QString, CacheEntry>> answers = co_await store.readCacheMany(keys);

    // A file listed by several cached answers (pages, filters) goes in once.
    std::set<std::int64_t> met;
    std::vector<LocalZipEntry> entries;
    for (const auto& [key, entry] : answers) {
        for (const Json& file : zipsRowsOf(entry.body)) {
            const Json* id = json::at(file, "id");
            if (!id || !id->is_number_integer() || !met.insert(id->get<std::int64_t>()).second)
                continue;
            if (!codaFileInPeriod(file, from, to))
                continue;
            const QString path = list + u'/' + QString::number(id->get<std::int64_t>()) + u"/download"_s;
            std::optional<QByteArray> bytes = co_await store.readFile(OfflinePrefetcher::downloadKeyOf(path));
            entries.push_back({codaEntryName(file), std::move(bytes)});
        }
    }
    co_return buildLocalZip(entries);
}

} // namespace kv
