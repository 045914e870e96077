/*
 * Builds ZIP archives from files the offline store already holds, one for CODA files and one for
 * selected documents. Both first pass through a shared step that checks permission and loads the
 * dataset, then look up each file in the store by keys derived from its address. A file the store
 * lacks does not stop the archive: it is named in missing.txt and in the result's `missing` list.
 * The CODA archive is assembled by buildLocalZip, while the documents archive does its own naming
 * and adds an index.csv.
 */
#include "local_export/local_zips.h"

#include <QRegularExpression>
#include <QSet>

#include <set>

#include "local_export/data/local_data_loader.h"
#include "local_export/export_values.h"
#include "local_export/generators/local_reports.h"
#include "local_export/scope.h"
#include "local_export/writers/csv_writer.h"
#include "local_export/zip_writer.h"
#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/prefetch.h"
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

QByteArray zipsMissingText(const QStringList& missing) { return missing.join(u'\n').toUtf8(); }

// Where the offline copy keeps the file of an address: a link's preview file, and for a path of
// the service also its download.
QStringList zipsFileKeys(const QString& address)
{
    QStringList keys{OfflinePrefetcher::fileKeyOf(address)};
    if (address.startsWith(u'/'))
        keys.append(OfflinePrefetcher::downloadKeyOf(address));
    return keys;
}

// The dataset the archive reads, after the device said it may make it.
QCoro::Task<LocalDataset> zipsDataset(OfflineHub* hub, DossierToken companyToken, QString code, QString need)
{
    // Both archive functions use `hub` without a test of their own once this task has returned, so
    // a null hub must be refused here.
    if (!hub)
        throw LocalExportDenied(u"lx.denied.storage"_s);
    const bool demo = hub->userScope() == u"demo"_s;
    co_await local_export_scope::check(*hub, companyToken, code, demo);
    LocalDataLoader loader(*hub);
    QSet<QString> needs;
    needs.insert(need);
    LocalDataset data = co_await loader.load(companyToken, std::nullopt, std::move(needs));
    co_return data;
}

} // namespace

LocalZip buildLocalZip(const std::vector<LocalZipEntry>& entries)
{
    LocalZip out;
    ZipWriter zip = ZipWriter::inMemory();
    // "missing.txt" is ours: a file of that name gets another one.
    QSet<QString> taken{u"missing.txt"_s};
    for (const LocalZipEntry& entry : entries) {
        // Folders are dropped: "2024/01/a.cod" becomes "a.cod". Files from different folders can
        // then share a name, which uniqueFileName settles below.
        const qsizetype slash = entry.name.lastIndexOf(u'/');
        const QString base = safeFilename(slash < 0 ? entry.name : entry.name.mid(slash + 1));
        if (!entry.bytes) {
            out.missing.append(base);
            continue;
        }
        // `taken` holds lower-case names, so "A.cod" and "a.cod" count as the same and do not
        // overwrite each other when unpacked on a file system that ignores case.
        const QString name = uniqueFileName(base, [&](const QString& n) { return taken.contains(n.toLower()); });
        taken.insert(name.toLower());
        zip.add(name, *entry.bytes);
        ++out.count;
    }
    // Added after the entries and not included in `count`, which tells only the files asked for.
    if (!out.missing.isEmpty())
        zip.add(u"missing.txt"_s, zipsMissingText(out.missing));
    out.bytes = zip.finish();
    return out;
}

// Keeps a file whose period overlaps the range by at least one day. A file from 2024-01-28 to
// 2024-02-03 belongs to February, one ending on 2024-01-31 does not. A missing date in the file or
// an invalid limit leaves that end open, so an undated file is kept.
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

// Uses the part of the stored name after the last slash. When that is blank, as for "x/", the name
// comes from the id, such as coda-12.cod.
QString codaEntryName(const Json& file)
{
    const Json* name = json::at(file, "filename");
    if (name && name->is_string()) {
        const QString text = json::fromUtf8(name->get<std::string>());
        const QString last = text.mid(text.lastIndexOf(u'/') + 1);
        if (!last.trimmed().isEmpty())
            return last;
    }
    return u"coda-"_s + textOfValue(json::at(file, "id")) + u".cod"_s;
}

// Tells the type from the first bytes, not from a name or address. The size is tested before any
// byte is read, so short or empty content falls through to "bin".
QString documentFileExtension(const QByteArray& bytes)
{
    // A plain char may be signed, and 0xFF would then read as -1 and match nothing; hence the
    // unsigned cast.
    const auto at = [&bytes](int i) { return static_cast<unsigned char>(bytes.at(i)); };
    if (bytes.size() >= 5 && bytes.startsWith("%PDF"))
        return u"pdf"_s;
    if (bytes.size() >= 3 && bytes.at(0) == '<')
        return u"xml"_s;
    if (bytes.size() >= 4 && at(0) == 0xFF && at(1) == 0xD8)
        return u"jpg"_s;
    if (bytes.size() >= 5 && at(0) == 0x89 && at(1) == 0x50)
        return u"png"_s;
    return u"bin"_s;
}

// A run of other characters becomes one underscore, and underscores at both ends are trimmed: " F
// 12/7 " gives "F_12_7". Text with no allowed character gives an empty string.
QString documentEntryBase(const QString& text)
{
    static const QRegularExpression kOther(u"[^A-Za-z0-9._-]+"_s);
    QString out = text;
    out.replace(kOther, u"_"_s);
    while (out.startsWith(u'_'))
        out.remove(0, 1);
    while (out.endsWith(u'_'))
        out.chop(1);
    return out;
}

QCoro::Task<LocalZip> localCodaZip(OfflineHub* hub, DossierToken companyToken, QDate from, QDate to)
{
    QString code = u"bank-statements"_s;
    QString need = u"bank"_s;
    const LocalDataset data = co_await zipsDataset(hub, companyToken, std::move(code), std::move(need));
    LocalStore& store = hub->store();
    std::vector<LocalZipEntry> entries;
    for (const Json& file : data.list("coda_files")) {
        if (!codaFileInPeriod(file, from, to))
            continue;
        const std::optional<std::int64_t> id = jsonId(json::at(file, "id"));
        std::optional<QByteArray> bytes;
        // A file without a usable id or without a stored copy still becomes an entry, with no
        // bytes, so buildLocalZip reports it as missing.
        if (id) {
            const QString key = OfflinePrefetcher::downloadKeyOf(
                u"/companies/"_s + companyToken.text() + u"/coda-files/"_s + QString::number(*id) + u"/download"_s);
            if (store.hasFile(key))
                bytes = co_await store.readFile(key);
        }
        entries.push_back({codaEntryName(file), std::move(bytes)});
    }
    co_return buildLocalZip(entries);
}

QCoro::Task<LocalZip> localDocumentsZip(OfflineHub* hub, DossierToken companyToken, std::vector<std::int64_t> ids,
                                        QString mode)
{
    QString code = u"documents-zip"_s;
    QString need = u"documents"_s;
    const LocalDataset data = co_await zipsDataset(hub, companyToken, std::move(code), std::move(need));
    LocalStore& store = hub->store();
    // A set drops ids given twice, and `found` is later compared with it to report documents the
    // dataset does not list.
    const std::set<std::int64_t> selected(ids.begin(), ids.end());
    LocalZip out;
    ZipWriter zip = ZipWriter::inMemory();
    QSet<QString> used;
    std::vector<std::vector<ReportValue>> index;
    std::set<std::int64_t> found;
    for (const Json& document : data.list("documents")) {
        const std::optional<std::int64_t> id = jsonId(json::at(document, "id"));
        if (!id || !selected.count(*id))
            continue;
        found.insert(*id);
        // Every address the record gives: the service's signed links, and the addresses of the
        // files the offline copy holds itself (a path of the service, without its host).
        QStringList addresses;
        // An address is taken once, so a file given both as the document's link and in its list of
        // files is not packed twice.
        const auto take = [&addresses](const Json* value) {
            if (value && value->is_string()) {
                const QString address = json::fromUtf8(value->get<std::string>()).trimmed();
                if (!address.isEmpty() && !addresses.contains(address))
                    addresses.append(address);
            }
        };
        // Mode "xml" leaves out the PDF and "pdf" leaves out the XML; other modes take both, and
        // "files" and "accountant" add the attached files.
        if (mode != u"xml"_s)
            take(json::at(document, "pdf_url"));
        if (mode != u"pdf"_s)
            take(json::at(document, "xml_url"));
        if (mode == u"files"_s || mode == u"accountant"_s)
            if (const Json* files = json::at(document, "files"); files && files->is_array())
                for (const Json& file : *files)
                    if (file.is_object())
                        take(json::at(file, "file_url"));

        const QString date = textOfValue(json::at(document, "document_date")).section(u'T', 0, 0);
        QString number = textOfValue(json::at(document, "number"));
        // Date 2024-03-05, number "F 12/7" and id 42 give "20240305_F_12_7_42". The id at the end
        // keeps two documents with the same date and number apart; without a number it takes that
        // place too.
        const QString base =
            documentEntryBase(QString(date).remove(u'-') + u'_' + (number.isEmpty() ? QString::number(*id) : number)
                              + u'_' + QString::number(*id));
        QStringList names;
        for (qsizetype j = 0; j < addresses.size(); ++j) {
            std::optional<QByteArray> bytes;
            const QStringList keys = zipsFileKeys(addresses[j]);
            // The preview copy is tried first and the download copy only if no bytes came from it.
            for (const QString& key : keys)
                if (!bytes && store.hasFile(key))
                    bytes = co_await store.readFile(key);
            if (!bytes) {
                out.missing.append((json::at(document, "number") ? number : QString::number(*id)) + u": "_s
                                   + addresses[j]);
                continue;
            }
            // The suffix follows the position of the address, not the count of files packed: if
            // the first address is missing, the second is still named with "_2".
            QString name =
                base + (j > 0 ? u'_' + QString::number(j + 1) : QString()) + u'.' + documentFileExtension(*bytes);
            while (used.contains(name))
                name = QString::number(j) + u'_' + name;
            used.insert(name);
            // The index records the name returned by the archive, so that its rows point to the
            // entry as written.
            names.append(zip.add(name, *bytes));
            ++out.count;
        }
        const Json* gross = json::at(document, "amount_gross");
        // The last column gives the PDF's address only when no file of the document went into the
        // archive.
        index.push_back({number, date, textOfValue(json::at(document, "third_party_name")),
                         CsvWriter::num2(gross ? *gross : Json()), textOfValue(json::at(document, "status")),
                         names.join(u' '), names.isEmpty() ? textOfValue(json::at(document, "pdf_url")) : QString()});
    }
    // A document of the selection the offline copy does not list cannot be put in: it counts as
    // missing, never as nothing.
    for (const std::int64_t id : selected)
        if (!found.count(id))
            out.missing.append(QString::number(id));
    const QStringList header{u"Numéro"_s, u"Date"_s,    u"Tiers"_s, u"TVA comprise"_s,
                             u"Statut"_s, u"Fichier"_s, u"Lien"_s};
    // The index is written even when no document matched, so the archive then holds its header
    // row; neither it nor missing.txt adds to `count`.
    zip.add(u"index.csv"_s, CsvWriter::table(header, index));
    if (!out.missing.isEmpty())
        zip.add(u"missing.txt"_s, zipsMissingText(out.missing));
    out.bytes = zip.finish();
    co_return out;
}

} // namespace kv
