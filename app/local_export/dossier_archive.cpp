/*
 * Builds the full accounting dossier of one company and fiscal year as a ZIP, from a job that
 * carries the data and the file copies kept from the server. build() drives the work section by
 * section: a file that can be had goes through add(), which stores it and appends a record with
 * its hash, and one that cannot goes through miss() with a reason. Those two lists are the shared
 * state, so order matters: the cover prints them and has to come after the other files, and the
 * manifest copies them once the cover's own record is in. A missing file does not stop the
 * archive; it ends up listed in the manifest and the result.
 */
#include "local_export/dossier_archive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <map>
#include <stdexcept>

#include "local_export/catalog.h"
#include "local_export/generators/local_reports.h"
#include "local_export/report/local_text.h"
#include "local_export/writers/csv_writer.h"
#include "models/json_tools.h"
#include "util/file_names.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Denominator of the progress bar: two formats (PDF and CSV) per type in the first section, plus
// the four single steps for VAT, CODA, documents and cover. It needs adjusting when a section
// gains or loses a step, though step() caps the result, so a stale count distorts the bar and
// nothing else.
constexpr int kDossierSteps = 2 * 24 + 4;

// The bytes of a file the job carries: a byte string, or a list of byte values.
std::optional<QByteArray> dossierBytes(const Json* value)
{
    // Absent, of another kind, or a list with one non-integer element: all give nothing rather
    // than a partial file, so callers can treat "nothing" as "no usable copy". An empty list is
    // different and gives an empty byte array.
    if (!value)
        return std::nullopt;
    if (value->is_binary()) {
        const auto& raw = value->get_binary();
        return QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
    }
    if (!value->is_array())
        return std::nullopt;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(value->size()));
    for (const Json& byte : *value) {
        if (!byte.is_number_integer())
            return std::nullopt;
        // Keeps the low eight bits, so 255 and -1 both become the byte 0xFF.
        out.append(static_cast<char>(byte.get<std::int64_t>() & 0xff));
    }
    return out;
}

// Replaces each run of characters other than ASCII letters, digits, "_" and "-" with one `with`,
// so "F / 12" becomes "F_12" and not "F___12". Accented letters are replaced too.
QString dossierCleaned(QString text, const QString& with)
{
    static const QRegularExpression kOther(u"[^A-Za-z0-9_-]+"_s);
    return text.replace(kOther, with);
}

// Removes the underscores left at the ends when a part of a joined name is empty: "_12_7" becomes
// "12_7".
QString dossierStripped(QString text)
{
    while (text.startsWith(u'_'))
        text.remove(0, 1);
    while (text.endsWith(u'_'))
        text.chop(1);
    return text;
}

// The day part of an ISO date or timestamp, by position: "2024-03-31T08:15:00" gives "2024-03-31".
// The text is not checked to be a date.
std::optional<QString> dossierDay(const Json* value)
{
    const QString text = textOfValue(value);
    if (text.isEmpty())
        return std::nullopt;
    return text.left(10);
}

} // namespace

// The archive is built in memory unless the job names an output_dir; then the in-memory writer is
// replaced by one on a fresh file there, and m_file being set is what later makes build() return a
// path instead of bytes.
DossierArchive::DossierArchive(const Json& job, ExportProgress progress)
    : m_job(job), m_progress(std::move(progress)), m_single(job), m_zip(ZipWriter::inMemory())
{
    const Json* folder = json::at(job, "output_dir");
    if (!folder || !folder->is_string())
        return;
    // A file of our own in the private folder, readable by this user alone, before libzip
    // writes into it.
    QTemporaryFile file(QDir(textOfValue(folder)).filePath(u"dossier-XXXXXX.zip"_s));
    // Without this the file would be deleted when the local object goes out of scope at the end of
    // the constructor, before the archive is written.
    file.setAutoRemove(false);
    if (!file.open())
        throw std::runtime_error("cannot create the archive file");
    // The handle is closed so that the ZIP writer can open the same path itself; the name stays
    // reserved because the file remains on disk.
    file.close();
    m_file = file.fileName();
    m_zip = ZipWriter::intoFile(*m_file);
}

// Picks the extension from the first bytes, not from a declared type or name. Each size test comes
// before the indexed reads, so short or empty content falls through to "bin".
QString DossierArchive::extensionOf(const QByteArray& bytes)
{
    // The cast matters: where char is signed, the byte 0xFF reads as -1 and would not equal 255.
    const auto at = [&bytes](int i) { return static_cast<unsigned char>(bytes.at(i)); };
    if (bytes.size() > 4 && bytes.startsWith("%PDF"))
        return u"pdf"_s;
    // A "<" alone is not enough; the second character must be "?", as in an XML prolog, or the "I"
    // or "U" of an element name.
    if (bytes.size() > 4 && bytes.at(0) == '<' && (bytes.at(1) == '?' || bytes.at(1) == 'I' || bytes.at(1) == 'U'))
        return u"xml"_s;
    // 255, 216 is the JPEG start marker; 137, 80 below are the first two bytes of the PNG
    // signature.
    if (bytes.size() > 3 && at(0) == 255 && at(1) == 216)
        return u"jpg"_s;
    if (bytes.size() > 4 && at(0) == 137 && at(1) == 80)
        return u"png"_s;
    return u"bin"_s;
}

// Builds folder/date_number_id.ext. Date 2024-03-31, number "F/12" and id 7 with PDF bytes give
// "20240331_F_12_7.pdf"; the id at the end keeps apart two documents with the same date and
// number.
QString DossierArchive::documentPath(const Json& document, std::int64_t id, const QByteArray& bytes,
                                     const QString& folder)
{
    const QString date = dossierDay(json::at(document, "document_date")).value_or(QString()).remove(u'-');
    QString number = textOfValue(json::at(document, "number"));
    // Without a number the id stands in for it and so appears twice, as in "20240331_7_7".
    if (number.isEmpty())
        number = QString::number(id);
    const QString base = dossierStripped(dossierCleaned(date + u'_' + number + u'_' + QString::number(id), u"_"_s));
    return folder + u'/' + base + u'.' + extensionOf(bytes);
}

QByteArray DossierArchive::manifestText(const Json& manifest)
{
    // Non-ASCII text is written as UTF-8 rather than escaped, and the replace handler turns
    // invalid UTF-8 into a replacement character where dump() would otherwise throw and lose the
    // whole archive.
    return QByteArray::fromStdString(manifest.dump(4, ' ', false, Json::error_handler_t::replace));
}

// Looks up the translated folder name under "folders." plus the French one; the French name is
// both the key and the fallback. The cover's file name goes through here as well.
QString DossierArchive::folder(const QString& french) const
{
    return m_single.text().maybe(u"folders."_s + french).value_or(french);
}

void DossierArchive::step(const QString& text)
{
    ++m_step;
    // The cap leaves room for the 0.97 and 1.0 that build() reports around closing the ZIP, so the
    // bar does not run backwards. Step 26 of 52 shows 0.5; from step 50 on it stays at 0.95.
    m_progress(std::min(0.95, static_cast<double>(m_step) / kDossierSteps), text);
}

// Records a file that could not be included. The reason is a code such as "not_cached", which the
// cover and the manifest show as it is.
void DossierArchive::miss(const QString& path, const QString& type, const QString& format, const QString& reason)
{
    m_missing.push_back(Json{{"path", path.toStdString()},
                             {"type", type.toStdString()},
                             {"format", format.toStdString()},
                             {"reason", reason.toStdString()}});
}

// Stores the bytes under a free path and appends the matching record. The name may change on the
// way, so a caller that needs the final path must read it from the last record, as the document
// index does.
void DossierArchive::add(QString path, const QByteArray& bytes, const QString& label,
                         const std::optional<QString>& sourceDate, bool fromDevice,
                         const std::optional<std::int64_t>& owner)
{
    // A taken name gets the owner's id as prefix, or the current number of records when there is
    // no owner. With owner 12, "a.cod" becomes "12_a.cod", then "12_2_a.cod", "12_3_a.cod" and so
    // on, in the same folder.
    if (m_zip.contains(path)) {
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString folder = path.left(slash + 1);
        const QString name = path.mid(slash + 1);
        const QString prefix = owner ? QString::number(*owner) : QString::number(m_files.size());
        path = folder + prefix + u'_' + name;
        // Still taken (the same owner twice): count up until free.
        for (int n = 2; m_zip.contains(path); ++n)
            path = folder + prefix + u'_' + QString::number(n) + u'_' + name;
    }
    // The record takes the path the writer returns, so the cover and the manifest name the entry
    // as it was stored.
    path = m_zip.add(path, bytes);
    Json record{{"path", path.toStdString()},
                {"label", label.toStdString()},
                {"bytes", static_cast<std::int64_t>(bytes.size())},
                {"sha256", QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString()},
                {"source", fromDevice ? "device" : "server"}};
    // The key is left out when the date is unknown; the cover then prints "?" and the manifest
    // entry has no date.
    if (sourceDate)
        record["source_date"] = sourceDate->toStdString();
    m_files.push_back(std::move(record));
}

// The integrity facts of the year, or an empty object when there is no fiscal year or the data
// they need is not there. Readers must therefore treat each fact as optional: the cover shows
// unknown or failed checks and the manifest shows null.
Json DossierArchive::integrity() const
{
    if (!m_single.dataset().fiscalYear())
        return Json::object();
    try {
        return m_single.reports(u"journals"_s)->dossierIntegrity();
    } catch (const LocalDataMissing&) {
        return Json::object();
    }
}

// Runs the sections in a fixed order and returns the description of the archive: its path or
// bytes, its counts and the list of missing files. It appends to the members and finishes the ZIP,
// so it is meant for one call per object.
Json DossierArchive::build()
{
    const LocalDataset& data = m_single.dataset();
    const Json company = m_single.company();
    const std::optional<QString> yearCode = m_single.fiscalYearCode();
    const Json* serverFiles = json::at(m_job, "server_files");
    const ExportText& text = m_single.text();
    const auto label = [&text](const QString& type) { return text(u"types."_s + type + u".label"_s); };

    // 1. The statements, PDF then CSV.
    for (const ExportType& row : exportTypes) {
        // VAT declarations are left to section 2, which writes one file per declaration instead of
        // one per type.
        const QString type = row.codeText();
        if (type == u"vat-declaration"_s)
            continue;
        for (const QString& format : {u"pdf"_s, u"csv"_s}) {
            const QString path = folder(format == u"pdf"_s ? row.folderText() : u"06-Donnees-CSV"_s) + u'/'
                                 + serverFilename(company, type, yearCode, format);
            step(path);
            // Stays empty when the type is not generated on the device or when rendering reports
            // missing data; both cases then fall back to the server's copy below.
            std::optional<Json> made;
            if (generatedOnDevice(type)) {
                Json result = m_single.render(type, format);
                if (!result.contains("missing"))
                    made = std::move(result);
            }
            if (made) {
                const Json* title = json::at(*made, "title");
                add(path, *dossierBytes(json::at(*made, "bytes")), title ? textOfValue(title) : label(type),
                    presentText(json::at(*made, "data_at")), true);
                continue;
            }
            // Server copies are keyed by type and format, for example "journals|pdf". A fresh
            // rendering wins over such a copy, and the file counts as missing when there is
            // neither.
            const Json* kept = serverFiles && serverFiles->is_object()
                                   ? json::at(*serverFiles, QString(type + u'|' + format).toStdString())
                                   : nullptr;
            const std::optional<QByteArray> keptBytes =
                kept && kept->is_object() ? dossierBytes(json::at(*kept, "bytes")) : std::nullopt;
            if (keptBytes)
                add(path, *keptBytes, label(type), presentText(json::at(*kept, "stored_at")), false);
            else
                miss(path, type, format, unavailableReasonOf(type));
        }
    }

    // 2. One PDF per VAT declaration of the year.
    const QString vatFolder = folder(u"03-TVA"_s);
    step(vatFolder);
    if (data.fiscalYear()) {
        const std::unique_ptr<LocalReports> vat = m_single.reports(u"vat-declaration"_s);
        // One data date serves for all declarations: the oldest stored one, so that the files do
        // not claim to be fresher than their oldest source.
        const QDateTime at = data.oldest({u"vat_declarations"_s}).value_or(m_single.dataAt({}));
        for (const Json& declaration : vat->declarationsOfYear()) {
            Report report = vat->vatDeclarationReport(declaration);
            const QString fingerprint = report.fingerprint();
            const bool final = report.finalMark.value_or(false);
            const std::optional<QByteArray> pdf = writeReportFile(
                u"pdf"_s, report, m_single.facts(*vat, report, final, fingerprint, at), m_single.formats(), text);
            const Json* own = json::at(declaration, "label");
            // The label, or the id when there is no label, becomes part of the file name: "2024 /
            // Q1" gives "2024-Q1". Different labels can clean to the same name, which is why the
            // id is passed to add() as owner.
            const QString name =
                dossierCleaned(own ? textOfValue(own) : textOfValue(json::at(declaration, "id")), u"-"_s);
            const QString path =
                vatFolder + u'/' + serverFilename(company, u"vat-declaration_"_s + name, std::nullopt, u"pdf"_s);
            if (!pdf) {
                miss(path, u"vat-declaration"_s, u"pdf"_s, u"not_cached"_s);
                continue;
            }
            add(path, *pdf, QString(report.title + u' ' + textOfValue(own)).trimmed(), utcStamp(at), true,
                jsonId(json::at(declaration, "id")));
        }
    }

    // 3. The kept CODA files. Their names are cleaned once more here: a name from the service
    // may hold "\", ".." or control characters that would climb out of the folder.
    const QString codaFolder = folder(u"07-Banque-CODA"_s);
    step(codaFolder);
    if (const Json* coda = json::at(m_job, "coda"); coda && coda->is_array())
        for (const Json& file : *coda) {
            const std::optional<QByteArray> bytes =
                file.is_object() ? dossierBytes(json::at(file, "bytes")) : std::nullopt;
            if (!bytes)
                continue;
            add(codaFolder + u'/' + safeFilename(textOfValue(json::at(file, "name"))), *bytes, u"CODA"_s,
                presentText(json::at(file, "stored_at")), false, jsonId(json::at(file, "id")));
        }
    if (const Json* gone = json::at(m_job, "coda_missing"); gone && gone->is_array())
        for (const Json& name : *gone)
            miss(codaFolder + u'/' + safeFilename(textOfValue(&name)), u"coda"_s, u"cod"_s, u"not_cached"_s);

    // 4. The year's document files and their index.
    const QString piecesFolder = folder(u"08-Pieces"_s);
    step(piecesFolder);
    // Maps document id to its carried file. emplace keeps the first of two pieces with the same
    // id, and the pointers refer into the job, which is not changed here.
    std::map<std::int64_t, const Json*> pieces;
    if (const Json* list = json::at(m_job, "pieces"); list && list->is_array())
        for (const Json& piece : *list)
            if (piece.is_object())
                if (const std::optional<std::int64_t> id = jsonId(json::at(piece, "id")))
                    pieces.emplace(*id, &piece);
    // Declared outside the block because the index loop still asks it for status and entry
    // reference. The loop has rows only if this was set, so the pointer is valid there.
    std::unique_ptr<LocalReports> docs;
    std::vector<const Json*> documents;
    if (data.fiscalYear()) {
        docs = m_single.reports(u"documents"_s);
        // A missing document list costs the index and the document files, but not the rest of the
        // dossier.
        try {
            documents = docs->documentsOfYear();
        } catch (const LocalDataMissing&) {
            miss(piecesFolder + u"/index.csv"_s, u"documents"_s, u"csv"_s, u"not_cached"_s);
        }
    }
    std::vector<std::vector<ReportValue>> index;
    for (const Json* document : documents) {
        const std::int64_t id = jsonId(json::at(*document, "id")).value_or(0);
        QString archived;
        const auto piece = pieces.find(id);
        const std::optional<QByteArray> bytes =
            piece != pieces.end() ? dossierBytes(json::at(*piece->second, "bytes")) : std::nullopt;
        const QString link = textOfValue(json::at(*document, "pdf_url"));
        if (bytes) {
            add(documentPath(*document, id, *bytes, piecesFolder), *bytes, textOfValue(json::at(*document, "number")),
                presentText(json::at(*piece->second, "stored_at")), false, id);
            // Read back from the record just added, since add() may have renamed the file; the
            // index must point at the real entry.
            archived = json::fromUtf8(m_files.back()["path"].get<std::string>());
        } else if (!link.isEmpty()) {
            // A document counts as missing only if it has a link, that is, a file to fetch. With
            // no name to give, the entry is shown by id, as "#7".
            miss(piecesFolder + u"/#"_s + QString::number(id), u"document"_s, u"file"_s, u"not_cached"_s);
        }
        const Json* number = json::at(*document, "number");
        const std::optional<QString> date = dossierDay(json::at(*document, "document_date"));
        // The values follow the order of the header built below. The last two columns exclude each
        // other: an archived document shows its path, another one its link.
        index.push_back({number ? reportValueOf(*number) : ReportValue{}, date ? ReportValue(*date) : ReportValue{},
                         reportValueOf(document->value("third_party_name", Json())),
                         CsvWriter::num2(document->value("amount_gross", Json())),
                         docs->documentStatusOf(*document), docs->entryReferenceOf(*document), archived,
                         archived.isEmpty() ? ReportValue(link) : ReportValue(QString())});
    }
    // Tested on the dataset and not on the rows, so a year without documents still gets an index,
    // with no rows.
    if (data.entry("documents")) {
        const QStringList header{text(u"columns.number"_s),      text(u"columns.date"_s),
                                 text(u"columns.third_party"_s), text(u"columns.gross"_s),
                                 text(u"columns.status"_s),      text(u"columns.entry_reference"_s),
                                 text(u"columns.file"_s),        text(u"columns.link"_s)};
        const std::optional<QDateTime> listed = data.sourceAt(u"documents"_s);
        add(piecesFolder + u"/index.csv"_s, CsvWriter::table(header, index), text(u"documents_index"_s),
            utcStamp(listed.value_or(m_single.dataAt({u"documents"_s}))), true);
    }

    // 5. The cover, first of the records though written near the end.
    const QString coverName = folder(u"00-Dossier-comptable.pdf"_s);
    step(coverName);
    // Computed once and used for both the cover and the manifest, so the two cannot disagree.
    const Json facts = integrity();
    const QDateTime dataAsOf = m_single.dataAt({u"entries"_s, u"accounts"_s, u"journals"_s});
    const std::optional<Json> year = data.fiscalYear();
    const bool closed = year && flagValue(json::at(*year, "is_closed"));
    // From here the cover's content is fixed: it lists the files and gaps recorded so far, and so
    // neither itself nor the manifest.
    Report coverReport = cover(facts);
    const std::unique_ptr<LocalReports> books = m_single.reports(u"journals"_s);
    const QString coverFingerprint = coverReport.fingerprint();
    const std::optional<QByteArray> coverPdf =
        writeReportFile(u"pdf"_s, coverReport, m_single.facts(*books, coverReport, closed, coverFingerprint, dataAsOf),
                        m_single.formats(), text);
    if (coverPdf) {
        add(coverName, *coverPdf, coverReport.title, utcStamp(dataAsOf), true);
        // Moves the record just added from the end to the front and keeps the order of the others:
        // a, b, cover becomes cover, a, b. It relies on add() having appended it last.
        std::rotate(m_files.begin(), m_files.end() - 1, m_files.end());
    } else {
        miss(coverName, u"full-dossier"_s, u"pdf"_s, u"not_cached"_s);
    }

    // 6. The manifest.
    const Json* pendingValue = data.entry("pending");
    const std::int64_t pending = pendingValue ? jsonId(*pendingValue).value_or(0) : 0;
    Json manifest = Json::object();
    manifest["application"] = "Kestravon";
    manifest["manifest_version"] = 2;
    manifest["generated_on_device"] = true;
    Json identity = Json::object();
    // A field the company lacks is written as null, so the identity has the same keys in each
    // manifest.
    for (const char* key : {"code", "name", "legal_form", "enterprise_number", "vat_number", "country_pack"})
        identity[key] = company.value(key, Json());
    manifest["company"] = identity;
    if (year) {
        const auto day = [&](const char* key) {
            const std::optional<QString> d = dossierDay(json::at(*year, key));
            return d ? Json(d->toStdString()) : Json();
        };
        manifest["fiscal_year"] = Json{{"code", year->value("code", Json())},
                                       {"starts_on", day("starts_on")},
                                       {"ends_on", day("ends_on")},
                                       {"is_closed", closed},
                                       {"closed_at", year->value("closed_at", Json())},
                                       {"periods_locked", facts.value("periods_locked", Json())},
                                       {"periods_total", facts.value("periods_total", Json())}};
    } else {
        manifest["fiscal_year"] = nullptr;
    }
    manifest["status"] = closed ? "final" : "provisional";
    manifest["generated_at"] = utcStamp(m_single.now()).toStdString();
    manifest["generated_by"] = m_single.userName().toStdString();
    manifest["data_as_of"] = utcStamp(dataAsOf).toStdString();
    manifest["pending_local_changes"] = pending;
    manifest["locale"] = m_single.locale().toStdString();
    manifest["hash_algorithm"] = "sha256";
    Json files = Json::array();
    // Copies the records without their labels and with longer names for the source. The cover is
    // included by now, with its hash.
    for (const Json& record : m_files) {
        Json entry{{"path", record["path"]},
                   {"bytes", record["bytes"]},
                   {"sha256", record["sha256"]},
                   {"source", record["source"] == "device" ? "generated_on_device" : "server_copy"}};
        if (record.contains("source_date"))
            entry["source_date"] = record["source_date"];
        files.push_back(std::move(entry));
    }
    manifest["files"] = std::move(files);
    manifest["missing"] = Json(m_missing);
    manifest["integrity"] = facts;
    manifest["skipped"] = Json::array();
    manifest["csv_format"] = R"(CSV UTF-8 BOM ; separator ";" ; decimal ",")";
    // Written straight to the ZIP, past add(): the manifest cannot hold its own hash, so it has no
    // record and is not in the file count either.
    m_zip.add(u"manifest.json"_s, manifestText(manifest));

    // 7. The archive.
    m_progress(0.97, u"zip"_s);
    QByteArray bytes = m_zip.finish();
    // Set again after finish() because libzip writes to a temporary file and renames it over the
    // target, which can lose the owner-only mode of the file created in the constructor.
    if (m_file)
        QFile::setPermissions(*m_file, QFile::ReadOwner | QFile::WriteOwner);
    m_progress(1.0, u"zip"_s);

    // Counts the records not made on the device, so CODA files and document files are included
    // along with the server's statements.
    std::int64_t fromServer = 0;
    for (const Json& record : m_files)
        fromServer += record["source"] == "server" ? 1 : 0;
    Json result = Json::object();
    // The result holds either the path or the bytes, depending on where the archive was built; a
    // caller has to look for both keys.
    if (m_file)
        result["path"] = m_file->toStdString();
    else
        result["bytes"] = Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    result["filename"] = serverFilename(company, u"dossier-complet"_s, yearCode, u"zip"_s).toStdString();
    result["final"] = closed;
    result["data_at"] = utcStamp(dataAsOf).toStdString();
    result["files"] = static_cast<std::int64_t>(m_files.size());
    result["server_copies"] = fromServer;
    result["missing"] = static_cast<std::int64_t>(m_missing.size());
    result["missing_list"] = Json(m_missing);
    result["pending"] = pending;
    return result;
}

// Composes the cover from the identity, the two file tables and the list of checks. It reads
// m_files and m_missing as they stand at the call, so what is added later does not appear.
Report DossierArchive::cover(const Json& facts) const
{
    const ExportText& text = m_single.text();
    const ExportFormats& formats = m_single.formats();
    const QString locale = m_single.locale();
    const Json company = m_single.company();
    const std::optional<Json> year = m_single.dataset().fiscalYear();
    const bool closed = year && flagValue(json::at(*year, "is_closed"));
    // An absent fact counts as 0, so without integrity facts the cover reads 0 periods locked of
    // 0.
    const auto count = [&facts](const char* key) { return jsonId(json::at(facts, key)).value_or(0); };
    const QString locked =
        text(u"cover.periods_locked"_s, {{u"locked"_s, count("periods_locked")}, {u"total"_s, count("periods_total")}});
    const QString status = text(closed ? u"cover.status_closed"_s : u"cover.status_open"_s);

    Report report(u"full-dossier"_s, text(u"cover.title"_s));
    report.orientation = u"L"_s;
    QString address = textOfValue(json::at(company, "address"));
    // The Windows line break goes first; replacing "\n" first would leave a stray "\r" before each
    // comma.
    address.replace(u"\r\n"_s, u", "_s).replace(u"\n"_s, u", "_s);
    std::vector<KeyValuePair> pairs{
        {text(u"identity.name"_s), textOfValue(json::at(company, "name"))},
        {text(u"identity.legal_form"_s), presentText(json::at(company, "legal_form"))},
        {text(u"identity.address"_s), address},
        {text(u"identity.enterprise_number"_s), enterpriseNumberOf(company)},
        {text(u"identity.vat_number"_s), presentText(json::at(company, "vat_number"))},
    };
    if (year)
        pairs.push_back({text(u"cover.fiscal_year"_s),
                         textOfValue(json::at(*year, "code")) + u" · "_s
                             + text(u"period_range"_s, {{u"from"_s, formats.date(year->value("starts_on", Json()))},
                                                        {u"to"_s, formats.date(year->value("ends_on", Json()))}})});
    pairs.push_back({text(u"cover.status"_s), status + u" · "_s + locked});
    const std::optional<QDateTime> entriesAt = m_single.dataset().sourceAt(u"entries"_s);
    pairs.push_back(
        {text(u"cover.generated"_s),
         localText(locale, u"edited_locally"_s,
                   {{u"date"_s, formats.dateTime(m_single.now())}, {u"user"_s, m_single.userName()}})
             + u" · "_s
             + localText(locale, u"generated_locally"_s,
                         {{u"date"_s, formats.shortStamp(entriesAt.value_or(m_single.dataAt({u"entries"_s})))}})});
    if (const std::optional<QString> firm = m_single.firmName())
        pairs.push_back({text(u"cover.firm"_s), *firm});
    report.keyValues(std::move(pairs), text(u"cover.identity"_s));

    // One pass over the records fills two tables: path, label, size and hash in the first, path
    // and origin in the second. Missing files follow in the second only, as muted rows.
    std::vector<ReportRow> summary;
    std::vector<ReportRow> origins;
    for (const Json& record : m_files) {
        const QString path = json::fromUtf8(record["path"].get<std::string>());
        summary.push_back(
            {.cells = {path, json::fromUtf8(record["label"].get<std::string>()), record["bytes"].get<std::int64_t>(),
                       json::fromUtf8(record["sha256"].get<std::string>())}});
        // An absent or unreadable source date prints as "?" instead of an invalid date.
        const std::optional<QDateTime> at = json::parseIsoDate(textOfValue(json::at(record, "source_date")));
        const QString date = at && at->isValid() ? formats.dateTime(*at) : u"?"_s;
        origins.push_back(
            {.cells = {path, localText(locale, record["source"] == "device" ? u"generated_locally"_s : u"server_copy"_s,
                                       {{u"date"_s, date}})}});
    }
    for (const Json& gone : m_missing)
        origins.push_back(
            {.kind = u"muted"_s,
             .cells = {textOfValue(json::at(gone, "path")),
                       localText(locale, u"missing"_s) + u" ("_s + textOfValue(json::at(gone, "reason")) + u')'}});
    report.table({text.col(u"file"_s, u"text"_s, 5.6), text.col(u"content"_s, u"text"_s, 4),
                  text.col(u"bytes"_s, u"int"_s, 1.2), ReportColumn{u"SHA-256"_s, u"text"_s, 7.6}},
                 std::move(summary),
                 {.title = text(u"cover.summary"_s),
                  .note = text(u"cover.summary_note"_s),
                  .pageBreak = true,
                  .wrap = true,
                  .font = 6.5});
    report.table(
        {text.col(u"file"_s, u"text"_s, 6), ReportColumn{u"Source"_s, u"text"_s, 6}}, std::move(origins),
        {.title = u"Origine des fichiers / Herkomst / Origin"_s, .pageBreak = true, .wrap = true, .font = 6.5});

    // Three outcomes: true, false, or nothing when the fact is absent or not a boolean. Nothing
    // means unknown, and must not be turned into a failed check.
    const auto verdict = [&facts](const char* key) -> std::optional<bool> {
        const Json* value = json::at(facts, key);
        if (!value || !value->is_boolean())
            return std::nullopt;
        return value->get<bool>();
    };
    std::vector<CheckItem> checks;
    {
        // Lists the gaps per journal: journal "VEN" lacking 4 and 5 gives "VEN : 4, 5". The list
        // is shown unless the numbering is known to be continuous.
        QStringList gaps;
        if (const Json* missing = json::at(facts, "missing_numbers"); missing && missing->is_array())
            for (const Json& gap : *missing) {
                QStringList numbers;
                if (const Json* list = json::at(gap, "missing"); list && list->is_array())
                    for (const Json& n : *list)
                        numbers.append(textOfValue(&n));
                gaps.append(textOfValue(json::at(gap, "journal")) + u" : "_s + numbers.join(u", "_s));
            }
        const std::optional<bool> continuous = verdict("continuous_numbering");
        checks.push_back({continuous, text(u"check_numbering"_s),
                          continuous.value_or(false) ? text(u"check_numbering_ok"_s) : gaps.join(u" ; "_s)});
    }
    {
        QStringList all;
        QStringList unbalanced;
        if (const Json* journals = json::at(facts, "journals"); journals && journals->is_array())
            for (const Json& journal : *journals) {
                all.append(textOfValue(json::at(journal, "journal")) + u" ("_s
                           + textOfValue(json::at(journal, "entries")) + u')');
                // A journal is taken as balanced only on a real boolean true; a flag of another
                // kind puts it among the unbalanced.
                if (!flagValue(json::at(journal, "is_balanced")) || !json::at(journal, "is_balanced")->is_boolean())
                    unbalanced.append(textOfValue(json::at(journal, "journal")));
            }
        const std::optional<bool> balanced = verdict("journals_balanced");
        checks.push_back({balanced, text(u"cover.check_journals"_s),
                          balanced.value_or(false) ? all.join(u" · "_s) : unbalanced.join(u", "_s)});
    }
    // The first test keeps 0 of 0 from passing as fully locked. With 12 periods, 12 locked passes
    // and 11 fails.
    checks.push_back({count("periods_total") > 0 && count("periods_locked") == count("periods_total"),
                      text(u"cover.check_periods"_s), locked});
    checks.push_back({closed, text(u"cover.check_closed"_s), status});
    const Json* mismatches = json::at(facts, "period_mismatches");
    const Json* outside = json::at(facts, "entries_outside_fiscal_year");
    // Both counts must be present and zero. An absent or unreadable count fails the check rather
    // than leaving it unknown, as an empty optional does not equal 0.
    checks.push_back({mismatches && outside && jsonId(*mismatches) == 0 && jsonId(*outside) == 0,
                      text(u"check_periods"_s), std::nullopt});
    {
        const Json* check = json::at(facts, "integrity_check");
        // A named object, so that the reference below has something lasting to bind to when the
        // check is absent; the amounts and the entry count then come from an empty object.
        const Json empty = Json::object();
        const Json& whole = check && check->is_object() ? *check : empty;
        const Json* balanced = json::at(whole, "is_balanced");
        checks.push_back({balanced && balanced->is_boolean() ? std::optional(balanced->get<bool>()) : std::nullopt,
                          text(u"cover.check_integrity"_s),
                          text(u"cover.check_integrity_detail"_s,
                               {{u"entries"_s, jsonId(json::at(whole, "entries")).value_or(0)},
                                {u"debit"_s, formats.money(decimalOf(whole.value("debit", Json())))},
                                {u"credit"_s, formats.money(decimalOf(whole.value("credit", Json())))}})});
    }
    // Adds one undetermined check per missing PDF. Missing CSV, CODA and document files carry
    // another format and appear in the origins table alone.
    for (const Json& gone : m_missing)
        if (textOfValue(json::at(gone, "format")) == u"pdf"_s)
            checks.push_back(
                {std::nullopt,
                 text(u"cover.skipped"_s,
                      {{u"type"_s, text(u"types."_s + textOfValue(json::at(gone, "type")) + u".label"_s)}}),
                 localText(locale, u"missing"_s) + u" ("_s + textOfValue(json::at(gone, "reason")) + u')'});
    report.checks(std::move(checks), text(u"cover.attestation"_s), true);
    report.text({text(u"cover.attestation_text"_s), text(u"cover.retention_text"_s)});
    return report;
}

} // namespace kv
