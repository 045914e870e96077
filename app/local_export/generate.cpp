/*
 * Turns one job map into an answer map: the bytes of a file with the facts about it, or a
 * "missing" map when the dataset lacks something. executeExport picks the dossier archive or a
 * SingleExport, whose constructor checks the dataset and settles language, formats and time before
 * rendering. build reads type, format, period and parameters from the job; render gets a flat CSV
 * or a report from the generators and has a report written as a file; build then adds the file
 * name and the pending id. In a single export, LocalDataMissing becomes an ordinary answer, while
 * a malformed job leaves as an exception.
 */
#include "local_export/generate.h"

#include <QRegularExpression>

#include <stdexcept>

#include "local_export/catalog.h"
#include "local_export/dossier_archive.h"
#include "local_export/generators/local_reports.h"
#include "local_export/report/local_text.h"
#include "local_export/writers/csv_writer.h"
#include "local_export/writers/xlsx_writer.h"
#include "models/json_tools.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The types whose CSV comes from LocalReports::legacyCsv. A type outside this list still has a
// CSV, which CsvWriter makes from its report; the list plays no part for the other formats.
bool flatLayout(const QString& type)
{
    static const QStringList kFlat{u"journals"_s,      u"purchases"_s,         u"sales"_s,
                                   u"financial"_s,     u"miscellaneous"_s,     u"general-ledger"_s,
                                   u"trial-balance"_s, u"balance-by-period"_s, u"financial-statements"_s,
                                   u"third-parties"_s, u"accounts"_s,          u"customer-listing"_s,
                                   u"vat-summary"_s,   u"documents"_s,         u"audit-trail"_s};
    return kFlat.contains(type);
}

// Json::binary keeps the file as one byte string; a plain vector would become an array of numbers.
Json bytesValue(const QByteArray& bytes) { return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }

Json missingAnswer(const QString& what) { return Json{{"missing", what.toStdString()}}; }

// Zero stands both for an absent value and for one jsonId cannot read, so the caller gets a number
// in either case.
std::int64_t jsonIdOrZero(const Json* value) { return value ? jsonId(*value).value_or(0) : 0; }

} // namespace

std::optional<QString> presentText(const Json* value)
{
    if (json::absent(value))
        return std::nullopt;
    return textOfValue(value);
}

bool flagValue(const Json* value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number_integer())
        return value->get<std::int64_t>() == 1;
    // Whatever is left gives false: the text "true", a fractional number such as 1.0, null, a list
    // or a map.
    return value->is_string() && value->get<std::string>() == "1";
}

QString utcStamp(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

// The company's name serves only when its code is blank after trimming. Code "Étoile & Co", type
// "sales", no year and format "csv" give "Étoile & Co_sales", then "_toile_Co_sales" once the runs
// are replaced, and at last "toile_Co_sales.csv".
QString serverFilename(const Json& company, const QString& type, const std::optional<QString>& fiscalYearCode,
                       const QString& format)
{
    QString base = textOfValue(json::at(company, "code")).trimmed();
    if (base.isEmpty())
        base = textOfValue(json::at(company, "name"));
    QString name = base + u'_' + type;
    if (fiscalYearCode)
        name += u'_' + *fiscalYearCode;
    static const QRegularExpression kOther(u"[^A-Za-z0-9_-]+"_s);
    name.replace(kOther, u"_"_s);
    // Outer underscores go only after the replacement, since the replacement itself can make them,
    // from an accented first letter for instance.
    while (name.startsWith(u'_'))
        name.remove(0, 1);
    while (name.endsWith(u'_'))
        name.chop(1);
    // The format joins after the cleaning, which would otherwise turn its dot into "_".
    return name + u'.' + format;
}

QString enterpriseNumberOf(const Json& company)
{
    const QString number = textOfValue(json::at(company, "enterprise_number")).trimmed();
    if (number.isEmpty())
        return {};
    const Json* pack = json::at(company, "country_pack");
    // A company without a country pack counts as Belgian, and so does one whose pack is an empty
    // text; the comparison ignores case.
    const QString country = pack ? textOfValue(pack).toUpper() : u"BE"_s;
    if (!country.isEmpty() && country != u"BE"_s)
        return number;
    QString digits;
    for (const QChar c : number)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    // rightJustified pads on the left and leaves a longer text whole, so left(10) is what bounds
    // the length. "123.456.789" gives the digits "123456789", padded to "0123456789", and comes
    // out as "BE 0123.456.789".
    digits = digits.rightJustified(10, u'0').left(10);
    return u"BE "_s + digits.left(4) + u'.' + digits.mid(4, 3) + u'.' + digits.mid(7, 3);
}

Json executeExport(const Json& job, const ExportProgress& progress)
{
    // Only the exact text "dossier" selects the archive; a job with another kind, or with none, is
    // taken as a single export.
    if (textOfValue(json::at(job, "job")) == u"dossier"_s) {
        DossierArchive archive(job, progress);
        return archive.build();
    }
    SingleExport single(job);
    return single.build(progress);
}

// ---- SingleExport ------------------------------------------------------------------------

namespace {

// The user's zone the job names; a name the zone table does not know tells the default's times.
QString jobZone(const Json& job)
{
    // The zone is tested before use, so a job with an absent or unknown zone is still exported,
    // with its times told in the default zone.
    const std::optional<QString> zone = presentText(json::at(job, "zone"));
    return zone && UserTime::isKnown(*zone) ? *zone : UserTime::defaultZone();
}

} // namespace

// m_text and m_formats are built from m_locale, so m_locale must stay declared before them in the
// class: members are initialised in declaration order, whatever the order written here. The
// fallback to French for a language outside the label table concerns m_text alone; m_formats and
// the later localText calls receive the locale as the job gives it.
SingleExport::SingleExport(const Json& job)
    : m_job(job), m_locale(presentText(json::at(job, "locale")).value_or(u"fr"_s)),
      m_text(ExportText::languages().contains(m_locale) ? m_locale : u"fr"_s), m_formats(m_locale, jobZone(job))
{
    const Json* data = json::at(job, "data");
    // Checked before the dataset is built from it, so a SingleExport that exists has had a map as
    // its data.
    if (!data || !data->is_object())
        throw std::invalid_argument("export job without a dataset");
    m_data = LocalDataset(*data);
    const std::optional<QDateTime> now = json::parseIsoDate(textOfValue(json::at(job, "now")));
    // An absent or unreadable "now" falls back to the device's clock. The value is fixed here
    // once, so the parts of one export that print the time agree.
    m_now = now && now->isValid() ? *now : QDateTime::currentDateTime();
}

SingleExport::~SingleExport() = default;

// Progress goes to 0.05 before the work and to 1.0 once it ends, whether by a file, a missing
// answer or an exception from render. A job rejected while its parameters or period are read stops
// at 0.05.
Json SingleExport::build(const ExportProgress& progress)
{
    const QString type = textOfValue(json::at(m_job, "type"));
    const QString format = textOfValue(json::at(m_job, "format"));
    progress(0.05, type);
    QMap<QString, QString> params;
    const Json* given = json::at(m_job, "params");
    // Absent parameters are fine and leave the map empty; a value of another kind is a malformed
    // job and raises.
    if (given && !given->is_object())
        throw std::invalid_argument("export job parameters are not a map");
    if (given)
        for (auto it = given->begin(); it != given->end(); ++it)
            params.insert(json::fromUtf8(it.key()), textOfValue(&it.value()));
    // Tells an absent bound, which gives nothing, from one that is there but not a text, which
    // raises instead of being ignored.
    const auto period = [this](const char* key) -> std::optional<QString> {
        const Json* value = json::at(m_job, key);
        if (!value)
            return std::nullopt;
        if (!value->is_string())
            throw std::invalid_argument("export job period is not a text");
        return json::fromUtf8(value->get<std::string>());
    };
    const std::optional<QString> from = period("from");
    const std::optional<QString> to = period("to");
    Json result;
    try {
        result = render(type, format, from, to, params);
    } catch (...) {
        // The caller's progress is completed before the same exception goes on, so a failed export
        // does not leave it standing at 0.05.
        progress(1.0, type);
        throw;
    }
    progress(1.0, type);
    // A missing answer has no file, so it goes back as it is, without file name or pending id.
    if (result.contains("missing"))
        return result;
    const std::optional<ExportType> row = exportTypeOf(type);
    // The year enters the name when the job names a fiscal year or the type is a yearly one. The
    // dataset may still have no year or no code for it; fiscalYearCode then gives nothing and the
    // name simply ends with the type.
    const bool named = json::at(m_job, "fiscal_year_id") != nullptr || (row && row->yearly);
    result["filename"] = serverFilename(company(), type, named ? fiscalYearCode() : std::nullopt, format).toStdString();
    const Json* pending = m_data.entry("pending");
    result["pending"] = jsonIdOrZero(pending);
    return result;
}

// Can be called without build, as its period and parameters have defaults; it reports no progress
// and sets no file name. The try block covers the making of the generators, the report and the
// writing, so LocalDataMissing raised at any of these steps becomes the missing answer. Other
// exceptions pass through.
Json SingleExport::render(const QString& type, const QString& format, const std::optional<QString>& from,
                          const std::optional<QString>& to, const QMap<QString, QString>& params)
{
    try {
        std::unique_ptr<LocalReports> generators = reports(type, from, to, params);
        const QDateTime at = dataAt(sourcesOf(type, format));
        // The flat CSV returns early, without a Report: its answer has neither "rows" nor
        // "fingerprint", and "final" comes from the fiscal year's "is_closed", false without a
        // year.
        if (format == u"csv"_s && flatLayout(type)) {
            const std::optional<QByteArray> flat = generators->legacyCsv(type);
            if (!flat)
                return missingAnswer(type);
            const std::optional<Json> year = m_data.fiscalYear();
            Json out;
            out["bytes"] = bytesValue(*flat);
            out["final"] = year ? flagValue(json::at(*year, "is_closed")) : false;
            out["data_at"] = utcStamp(at).toStdString();
            out["title"] = m_text(u"types."_s + type + u".label"_s).toStdString();
            return out;
        }
        std::optional<Report> report = generators->report(type);
        if (!report)
            return missingAnswer(type);
        const bool final = generators->isFinal(*report);
        // Finality and fingerprint are taken before the note on cut cells may be added below, so
        // that note, which concerns the workbook alone, does not enter into them.
        const QString fingerprint = report->fingerprint();
        // A workbook cuts what Excel cannot hold in a cell: its checks say how many texts.
        if (format == u"xlsx"_s)
            if (const std::int64_t cut = XlsxWriter::overlongTexts(*report); cut > 0) {
                CheckItem note{std::nullopt, m_text(u"check_cut_cells"_s),
                               m_text(u"check_cut_cells_detail"_s,
                                      {{u"count"_s, cut}, {u"limit"_s, std::int64_t(XlsxWriter::kLongestCellText)}})};
                // The note joins the checks the report already has, the last such section if there
                // are several; a section of its own is made only when there is none.
                ChecksSection* checks = nullptr;
                for (const auto& section : report->sections)
                    if (auto* own = dynamic_cast<ChecksSection*>(section.get()))
                        checks = own;
                if (checks)
                    checks->items.push_back(std::move(note));
                else
                    report->checks({std::move(note)}, m_text(u"checks_title"_s));
            }
        std::optional<QByteArray> bytes;
        if (format == u"pdf"_s || format == u"xlsx"_s)
            bytes = writeReportFile(format, *report, facts(*generators, *report, final, fingerprint, at), m_formats,
                                    m_text);
        else
            bytes = CsvWriter::report(*report);
        // A format this build does not write counts like data the device lacks.
        if (!bytes)
            return missingAnswer(type);
        Json out;
        out["bytes"] = bytesValue(*bytes);
        out["final"] = final;
        out["data_at"] = utcStamp(at).toStdString();
        out["rows"] = report->rowCount();
        out["title"] = report->title.toStdString();
        out["fingerprint"] = fingerprint.toStdString();
        return out;
    } catch (const LocalDataMissing& missing) {
        return missingAnswer(missing.missing);
    }
}

// A from or to reaches the generators only when the type is dated and the dataset has a fiscal
// year; otherwise both are dropped without an error. The parameters are copied into a JSON map as
// texts, so a number given in the job arrives there as text.
std::unique_ptr<LocalReports> SingleExport::reports(const QString& type, const std::optional<QString>& from,
                                                    const std::optional<QString>& to,
                                                    const QMap<QString, QString>& params) const
{
    const std::optional<ExportType> row = exportTypeOf(type);
    const bool period = row && row->dated && m_data.fiscalYear();
    Json extra = Json::object();
    for (auto it = params.begin(); it != params.end(); ++it)
        extra[it.key().toStdString()] = it.value().toStdString();
    return std::make_unique<LocalReports>(m_data, m_text, m_formats, period ? from : std::nullopt,
                                          period ? to : std::nullopt, std::move(extra));
}

// Names the dataset parts whose stamps date the document, for dataAt. It must follow what the
// generators read: a type that starts to use another part needs it here, or its date would leave
// that part out.
QStringList SingleExport::sourcesOf(const QString& type, const QString& format)
{
    const bool csv = format == u"csv"_s;
    if (type == u"financial-statements"_s)
        return {u"financial-statements"_s};
    if (type == u"customer-balance"_s)
        return {u"tp_balance_customer"_s, u"entries"_s};
    if (type == u"supplier-balance"_s)
        return {u"tp_balance_supplier"_s, u"entries"_s};
    if (type == u"aged-customers"_s)
        return {u"aged_customer"_s};
    if (type == u"aged-suppliers"_s)
        return {u"aged_supplier"_s};
    if (type == u"third-parties"_s)
        return {u"third_parties"_s, u"tp_balance_customer"_s, u"tp_balance_supplier"_s};
    if (type == u"accounts"_s)
        return {u"accounts"_s};
    if (type == u"fixed-assets"_s)
        return {u"fixed_assets"_s};
    if (type == u"documents"_s)
        return {u"documents"_s, u"entries"_s};
    if (type == u"bank-statements"_s)
        return {u"bank_transactions"_s, u"coda_files"_s};
    // The format matters here and for the customer listing: the CSV is dated by the entries and
    // the codes or third parties, the other formats by the declarations or the listing.
    if (type == u"vat-summary"_s)
        return csv ? QStringList{u"entries"_s, u"vat_codes"_s} : QStringList{u"vat_declarations"_s};
    if (type == u"vat-declaration"_s)
        return {u"vat_declarations"_s};
    if (type == u"customer-listing"_s)
        return csv ? QStringList{u"entries"_s, u"third_parties"_s} : QStringList{u"client_listing"_s};
    return {u"entries"_s, u"accounts"_s, u"journals"_s};
}

// A document drawn from several sources is only as recent as the oldest: with entries stamped
// Monday and accounts stamped Tuesday, it tells Monday.
QDateTime SingleExport::dataAt(const QStringList& sources) const
{
    if (const std::optional<QDateTime> oldest = m_data.oldest(sources))
        return *oldest;
    const std::optional<QDateTime> prefetched = json::parseIsoDate(textOfValue(m_data.entry("prefetched_at")));
    if (prefetched && prefetched->isValid())
        return *prefetched;
    return m_now;
}

// Gives nothing both when the dataset has no fiscal year and when the year has no code; callers
// then leave the year out.
std::optional<QString> SingleExport::fiscalYearCode() const
{
    const std::optional<Json> year = m_data.fiscalYear();
    if (!year)
        return std::nullopt;
    return presentText(json::at(*year, "code"));
}

QString SingleExport::userName() const
{
    const QString name = textOfValue(m_data.entry("user_name")).trimmed();
    return name.isEmpty() ? u"Kestravon"_s : name;
}

std::optional<QString> SingleExport::firmName() const
{
    // company() gives a copy: it is held while the firm is read from it.
    const Json record = company();
    const Json* firm = json::at(record, "firm");
    if (!firm || !firm->is_object())
        return std::nullopt;
    return textOfValue(json::at(*firm, "name"));
}

ReportIdentity SingleExport::identity() const
{
    // One copy is held for the whole method, because the pointers taken below point into it.
    const Json record = company();
    ReportIdentity out;
    out.name = textOfValue(json::at(record, "name"));
    out.legalForm = presentText(json::at(record, "legal_form"));
    QString address = textOfValue(json::at(record, "address"));
    // "\r\n" is replaced before "\n"; the other way round, a stray "\r" would stay before each
    // comma. "Rue 1\r\n1000 Bruxelles\n" becomes "Rue 1, 1000 Bruxelles, ", and kEnds then takes
    // off the trailing comma and space.
    address.replace(u"\r\n"_s, u", "_s).replace(u"\n"_s, u", "_s);
    static const QRegularExpression kEnds(u"^[, ]+|[, ]+$"_s);
    out.address = address.remove(kEnds);
    out.enterpriseNumber = enterpriseNumberOf(record);
    out.vatNumber = presentText(json::at(record, "vat_number"));
    const Json* packValue = json::at(record, "country_pack");
    const QString pack = packValue ? textOfValue(packValue).toUpper() : u"BE"_s;
    // Only FR and LU have a register label of their own here; another country's company gets the
    // Belgian one.
    const QString registerKey = (pack == u"FR"_s || pack == u"LU"_s) ? u"register."_s + pack : u"register.BE"_s;
    QString district;
    const Json* settings = json::at(record, "settings");
    // Each level is tested to be a map before the next is read, so incomplete settings leave the
    // district empty; trimming then removes the space after the label.
    const Json* legal = settings && settings->is_object() ? json::at(*settings, "legal") : nullptr;
    if (legal && legal->is_object())
        district = textOfValue(json::at(*legal, "rpm_district"));
    out.registerLine = QString(m_text(registerKey) + u' ' + district).trimmed();
    const Json* currency = json::at(record, "currency");
    out.currency = currency ? textOfValue(currency) : u"EUR"_s;
    return out;
}

std::optional<QString> SingleExport::periodLabel(const LocalReports& reports) const
{
    if (!m_data.fiscalYear())
        return std::nullopt;
    return m_text(u"period_range"_s,
                  {{u"from"_s, m_formats.date(reports.start())}, {u"to"_s, m_formats.date(reports.end())}});
}

// The date told here is that of the data, not of the export; the edited line in facts carries the
// export's own time, m_now.
QString SingleExport::deviceMention(const QDateTime& at, bool final) const
{
    QString mention = localText(m_locale, u"generated_locally"_s, {{u"date"_s, m_formats.shortStamp(at)}});
    if (!final)
        mention += u" · "_s + localText(m_locale, u"provisional"_s);
    return mention;
}

// The order counts: company is read from identity, period from fiscalYearCode and periodLabel, and
// provenance from editedLine and deviceMention, so each must be filled before the line that joins
// it. Finality and fingerprint come from render as already settled.
ReportFileFacts SingleExport::facts(const LocalReports& reports, const Report& report, bool final,
                                    const QString& fingerprint, const QDateTime& at) const
{
    ReportFileFacts out;
    out.identity = identity();
    out.title = report.title;
    out.subtitle = report.subtitle;
    out.fiscalYearCode = reports.fyCode();
    out.periodLabel = periodLabel(reports);
    out.editedLine =
        localText(m_locale, u"edited_locally"_s, {{u"date"_s, m_formats.dateTime(m_now)}, {u"user"_s, userName()}});
    out.firmName = firmName();
    out.isFinal = final;
    out.fingerprint = fingerprint;
    out.deviceMention = deviceMention(at, final);
    out.company = out.identity.name;
    // Only the parts that exist are joined, so a missing year code or period leaves no stray
    // separator.
    QStringList period;
    if (out.fiscalYearCode)
        period.append(m_text(u"fiscal_year"_s, {{u"code"_s, *out.fiscalYearCode}}));
    if (out.periodLabel)
        period.append(*out.periodLabel);
    out.period = period.join(u" · "_s);
    out.status = m_text(final ? u"final_document"_s : u"provisional_document"_s);
    out.provenance = out.editedLine + u" · "_s + out.deviceMention;
    return out;
}

} // namespace kv
