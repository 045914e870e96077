/*
 * Holds the rules between the export catalogue, the values a user gives and the request that is
 * sent. The catalogue built on the device has the same JSON form as an answer and goes through the
 * same parser, so later code treats both alike. paramValue() settles which value counts for a
 * parameter; unreadableParam() and requestParams() both ask it, so the value checked is the value
 * sent. exportJobBody() then wraps the resulting pairs into the body of a job.
 */
#include "features/exports/logic/exports_rules.h"

#include "local_export/catalog.h"
#include "local_export/generators/export_text.h"

using namespace Qt::StringLiterals;

namespace kv::exports_rules {

namespace {

// Derives the type from the name alone: "customer_id" gives integer, and a name no rule knows
// gives string, which paramReadable() accepts with any content.
QString paramType(const QString& name)
{
    if (name == u"scheme" || name == u"party_type")
        return u"enum"_s;
    if (name == u"general_meeting_date")
        return u"date"_s;
    if (name.endsWith(u"_id") || name == u"year" || name == u"period")
        return u"integer"_s;
    return u"string"_s;
}

} // namespace

const QStringList& groups()
{
    static const QStringList all{u"books"_s, u"statements"_s, u"vat"_s, u"third_parties"_s, u"assets"_s, u"data"_s};
    return all;
}

// Builds the catalogue from the compiled list of export types, with texts in the given language. A
// parameter without a text shows its name, while an export without one gets an empty label or
// description.
Json deviceCatalogAnswer(const QString& language)
{
    const ExportText text(language);
    const Json formats = Json::array({"pdf", "xlsx", "csv"});
    Json catalog = Json::array();
    for (const ExportType& type : exportTypes) {
        const QString code = type.codeText();
        Json params = Json::array();
        for (const std::string_view raw : type.params) {
            // Empty names in a type's parameter list are skipped and make no parameter.
            if (raw.empty())
                continue;
            const QString name = QString::fromLatin1(raw.data(), qsizetype(raw.size()));
            Json param{{"name", json::toUtf8(name)},
                       {"label", json::toUtf8(text.maybe(u"params."_s + name).value_or(name))},
                       {"type", json::toUtf8(paramType(name))}};
            // Only `scheme` carries a default; `party_type` has options alone, so paramValue()
            // falls to the first of them, "customer".
            if (name == u"scheme") {
                param["options"] = Json::array({"abbreviated", "micro"});
                param["default"] = "abbreviated";
            } else if (name == u"party_type") {
                param["options"] = Json::array({"customer", "supplier"});
            }
            params.push_back(std::move(param));
        }
        catalog.push_back(Json{
            {"code", json::toUtf8(code)},
            {"label", json::toUtf8(text.maybe(u"types."_s + code + u".label"_s).value_or(QString()))},
            {"description", json::toUtf8(text.maybe(u"types."_s + code + u".description"_s).value_or(QString()))},
            {"group", std::string(type.group)},
            {"formats", formats},
            {"dated", type.dated},
            {"params", std::move(params)},
        });
    }
    return Json{{"formats", formats}, {"catalog", std::move(catalog)}};
}

ExportCatalog deviceCatalog(const QString& language) { return ExportCatalog::fromJson(deviceCatalogAnswer(language)); }

// The order is the value given for this export, the parameter's default, the first option, then
// nothing. A given value wins even when it is blank, so clearing a field does not bring the
// default back.
std::optional<QString> paramValue(const ParamValues& values, const QString& code, const ExportParam& param)
{
    const auto ofExport = values.constFind(code);
    if (ofExport != values.constEnd()) {
        const auto given = ofExport->constFind(param.code);
        if (given != ofExport->constEnd())
            return *given;
    }
    if (param.defaultValue)
        return param.defaultValue;
    // front() needs at least one option, so this relies on isSelect() being false for an empty
    // list.
    if (param.isSelect())
        return param.options.front();
    return std::nullopt;
}

ParamKind paramKind(const ExportParam& param)
{
    // Options are tested before the date type, so a date parameter that offers a choice is shown
    // as a choice.
    if (param.isSelect())
        return param.options.size() <= kMaxSegments ? ParamKind::segments : ParamKind::select;
    if (param.isDate())
        return ParamKind::date;
    return ParamKind::text;
}

bool paramSearchable(const ExportParam& param) { return param.options.size() >= kSearchFrom; }

QString paramLabel(const ExportParam& param, const std::function<std::optional<QString>(const QString&)>& text)
{
    if (param.label)
        return *param.label;
    if (text)
        if (const std::optional<QString> known = text(u"exports.param."_s + param.code))
            return *known;
    // Last resort, after the parameter's own label and the translated text: "party_type" becomes
    // "Party type".
    QString readable = param.code;
    readable.replace(u'_', u' ');
    if (!readable.isEmpty())
        readable[0] = readable[0].toUpper();
    return readable;
}

QString optionLabel(const ExportParam& param, const QString& option, const std::vector<Journal>& journals,
                    const std::function<std::optional<QString>(const QString&)>& text)
{
    // The service offers journals by id; people know them by code and name.
    if (param.code == u"journal_id" || param.code == u"journal") {
        bool number = false;
        const qint64 id = option.toLongLong(&number);
        // `number` is needed because toLongLong() gives 0 for text that is no number, which would
        // match a journal with id 0. Code "ACH" with label "Achats" shows as "ACH · Achats"; with
        // one of them empty the other stands alone. An id that no journal has falls through to the
        // texts below.
        for (const Journal& journal : journals)
            if (number && journal.id == id)
                return journal.label.isEmpty()  ? journal.code
                       : journal.code.isEmpty() ? journal.label
                                                : journal.code + u" · "_s + journal.label;
    }
    if (text)
        if (const std::optional<QString> known = text(u"exports.option."_s + param.code + u'.' + option))
            return *known;
    return option;
}

// Blank values are left out, not sent as empty text, and the others are trimmed; the order is that
// of the definition.
QList<std::pair<QString, QString>> requestParams(const ParamValues& values, const ExportDefinition& definition)
{
    QList<std::pair<QString, QString>> out;
    for (const ExportParam& param : definition.params) {
        const std::optional<QString> value = paramValue(values, definition.code, param);
        if (value && !value->trimmed().isEmpty())
            out.append({param.code, value->trimmed()});
    }
    return out;
}

// Only the integer types are checked. Blank text passes, since requestParams() drops it anyway.
bool paramReadable(const ExportParam& param, const QString& value)
{
    if (param.type != u"integer"_s && param.type != u"int"_s)
        return true;
    const QString text = value.trimmed();
    if (text.isEmpty())
        return true;
    // Counts a leading sign, so that "-12" passes and a lone "-" is refused. Any 18 digits fit in
    // 64 bits, whereas 19 can overflow.
    const qsizetype first = text.front() == u'-' || text.front() == u'+' ? 1 : 0;
    // Past 18 digits no 64-bit id is meant.
    if (text.size() == first || text.size() - first > 18)
        return false;
    // Compared with the ASCII range, so digits of other scripts are refused.
    for (qsizetype i = first; i < text.size(); ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    return true;
}

// Gives the first offending parameter in the definition's order, or nothing when all can be read.
// Defaults are checked like typed values.
std::optional<ExportParam> unreadableParam(const ParamValues& values, const ExportDefinition& definition)
{
    for (const ExportParam& param : definition.params) {
        const std::optional<QString> value = paramValue(values, definition.code, param);
        if (value && !paramReadable(param, *value))
            return param;
    }
    return std::nullopt;
}

Json exportJobBody(const ExportDefinition& definition, const QString& label, const QString& format,
                   std::int64_t fiscalYearId, std::optional<Period> period,
                   const QList<std::pair<QString, QString>>& params)
{
    Json values = Json::object();
    values["fiscal_year_id"] = fiscalYearId;
    // The dates go in only for a dated export that was given a period, as ISO text such as
    // "2024-01-31".
    if (definition.dated && period) {
        values["from"] = json::toUtf8(period->from.toString(Qt::ISODate));
        values["to"] = json::toUtf8(period->to.toString(Qt::ISODate));
    }
    // Written last, so a parameter named like one of the keys above replaces it. Blank values are
    // dropped here too, for a caller whose list did not come from requestParams(). The values go
    // as text, also for integers, unlike the fiscal year's number.
    for (const auto& [name, value] : params)
        if (!value.trimmed().isEmpty())
            values[json::toUtf8(name)] = json::toUtf8(value);
    return Json{{"kind", "export"},
                {"type", json::toUtf8(definition.code)},
                {"format", json::toUtf8(format)},
                {"label", json::toUtf8(label)},
                {"params", std::move(values)}};
}

Json dossierJobBody(const QString& label, std::int64_t fiscalYearId)
{
    // The inner double braces make `params` an object; a single pair would be read as an array of
    // two values.
    return Json{
        {"kind", "full-dossier"}, {"label", json::toUtf8(label)}, {"params", {{"fiscal_year_id", fiscalYearId}}}};
}

// Takes the options of the export's own `scheme` parameter when it has some, and otherwise a fixed
// pair with "micro" first, so the result is never empty.
QStringList schemesOf(const ExportDefinition& definition)
{
    for (const ExportParam& param : definition.params)
        if (param.code == u"scheme" && !param.options.isEmpty())
            return param.options;
    return {u"micro"_s, u"abbreviated"_s};
}

} // namespace kv::exports_rules
