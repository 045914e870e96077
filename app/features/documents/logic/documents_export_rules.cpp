/*
 * Turns the state of the documents list and a chosen format code into what an export dialog and
 * its request need. A code from either format table picks the extension of the saved file and
 * travels to the service inside the filter. The filter and the match count read the same
 * DocumentsState as the list, while the remaining functions depend on their arguments alone.
 */
#include "features/documents/logic/documents_export_rules.h"

#include "features/documents/logic/documents_state.h"
#include "l10n/strings.h"
#include "services/api_exception.h"

using namespace Qt::StringLiterals;

namespace kv::docexport {

const std::vector<ExportFormat>& filteredFormats()
{
    // Built on the first call and kept for the life of the program, so a caller may hold on to the
    // returned reference.
    static const std::vector<ExportFormat> formats{
        {u"accountant"_s, u"folder_zip"_s, u"flt.export_accountant"_s, u"flt.export_accountant_hint"_s},
        {u"files"_s, u"attach_file"_s, u"flt.export_files"_s, u"flt.export_files_hint"_s},
        {u"pdf"_s, u"picture_as_pdf"_s, u"flt.export_pdf"_s, u"flt.export_pdf_hint"_s},
        {u"xml"_s, u"code"_s, u"flt.export_xml"_s, u"flt.export_xml_hint"_s},
        {u"csv"_s, u"table_chart"_s, u"flt.export_csv"_s, u"flt.export_csv_hint"_s},
        {u"xlsx"_s, u"grid_on"_s, u"flt.export_xlsx"_s, u"flt.export_xlsx_hint"_s},
    };
    return formats;
}

const std::vector<ExportFormat>& selectedZipFormats()
{
    static const std::vector<ExportFormat> formats = [] {
        std::vector<ExportFormat> out;
        for (const QString& code : {u"accountant"_s, u"files"_s, u"pdf"_s, u"xml"_s}) {
            const QString icon = code == u"accountant"_s ? u"folder_zip"_s
                                 : code == u"files"_s    ? u"attach_file"_s
                                 : code == u"pdf"_s      ? u"picture_as_pdf"_s
                                                         : u"code"_s;
            // Both text keys are derived from the code: "pdf" gives "documents.export_pdf" and
            // "documents.export_pdf_hint". A code added to the loop therefore needs two strings of
            // that shape, and takes the last icon unless it gets a branch of its own.
            out.push_back({code, icon, u"documents.export_"_s + code, u"documents.export_"_s + code + u"_hint"_s});
        }
        return out;
    }();
    return formats;
}

QString extensionOf(const QString& format)
{
    if (format == u"csv"_s || format == u"xlsx"_s)
        return format;
    return u"zip"_s;
}

QString filteredFileName(QDate from, QDate to, const QString& format)
{
    // The first quarter of 2024 as "pdf" gives "documents_2024-01-01_2024-03-31.zip". An invalid
    // date prints as nothing, leaving only the underscores.
    return u"documents_"_s + from.toString(u"yyyy-MM-dd"_s) + u'_' + to.toString(u"yyyy-MM-dd"_s) + u'.'
           + extensionOf(format);
}

QString selectedZipFileName(QDate today) { return u"documents_"_s + today.toString(u"yyyy-MM-dd"_s) + u".zip"_s; }

DocumentExportFilter exportFilter(const DocumentsState& state, const QString& format)
{
    // Page 1 and the page size merely satisfy the signature; neither is copied into the filter
    // below.
    const DocumentsQueryArgs args = state.filterArgs(1, state.perPage());
    DocumentExportFilter filter;
    filter.format = format;
    filter.type = args.type;
    filter.direction = args.direction;
    if (args.status && *args.status != u"to_validate"_s)
        filter.status = args.status;
    filter.q = args.q.trimmed();
    filter.from = args.from;
    filter.to = args.to;
    filter.thirdPartyId = args.thirdPartyId;
    filter.amountMin = args.amountMin;
    filter.amountMax = args.amountMax;
    return filter;
}

std::int64_t matchCount(DocumentsState& state)
{
    // Until the query holds an answer there is no page to read, and the state's own total stands
    // in.
    if (const auto& page = state.documentsQuery().value())
        return page->total;
    return state.total();
}

std::optional<QString> serviceFailureText(std::exception_ptr failure)
{
    // Rethrowing a null exception_ptr is undefined, so this test has to come first.
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        // Only a 422 with a blank message gets the fixed text. Another status with an empty
        // message returns an empty string, which is still a value and not "none".
        if (e.statusCode == 422 && e.message.trimmed().isEmpty())
            return Strings::of(u"flt.export_too_many"_s);
        return e.message;
    } catch (...) {
        return std::nullopt;
    }
}

QString localZipInfo(const LocalZip& zip)
{
    // The number of documents packed selects the plural form; the number missing is only filled
    // into the text.
    return Strings::plural(
        u"lx.docs_zip_local"_s, zip.count,
        {{u"count"_s, QString::number(zip.count)}, {u"missing"_s, QString::number(zip.missing.size())}});
}

} // namespace kv::docexport
