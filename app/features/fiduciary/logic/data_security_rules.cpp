/*
 * Turns raw service answers into display texts and flags for the access log, the integrity check,
 * the backups, the GDPR export, bank statements and the migration report. The functions work on
 * the JSON they are given and share no changing state. Flags such as "ok" and "committed" count
 * only as real JSON booleans, so neither 1 nor "true" passes for yes. The longest path is the
 * access subject, where subjectOf() calls itself through lists, objects and JSON held inside texts
 * until the depth limit stops it.
 */
#include "features/fiduciary/logic/data_security_rules.h"

#include <QLocale>
#include <QRegularExpression>

#include "features/fiduciary/logic/fidu_readers.h"
#include "l10n/strings.h"
#include "util/decimal.h"
#include "util/formats.h"
#include "util/json_text.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A subject nested deeper than this is not worth a line: the rest shows as nothing.
constexpr int kSubjectDepth = 8;

// The service names the members of a subject in its own words; these are the ones the firm
// reads, in the service's French whatever the interface language.
QString memberLabel(const std::string& name)
{
    if (name == "year" || name == "fiscal_year")
        return u"Exercice"_s;
    if (name == "period")
        return u"Période"_s;
    if (name == "quarter")
        return u"Trimestre"_s;
    if (name == "month")
        return u"Mois"_s;
    if (name == "file" || name == "filename")
        return u"Fichier"_s;
    if (name == "type")
        return u"Type"_s;
    if (name == "id")
        return u"n°"_s;
    // A name not listed above is shown as the service sent it.
    return json::fromUtf8(name);
}

// The top value has depth 0, and each list, object or decoded text adds one; depth 8 is still
// read, depth 9 gives an empty text. Counting decoded texts too bounds JSON nested inside JSON
// strings.
QString subjectOf(const Json& value, int depth)
{
    if (depth > kSubjectDepth || value.is_null())
        return {};
    if (value.is_string()) {
        const QString text = json::textOf(value).trimmed();
        if (text.isEmpty() || text == u"[]" || text == u"{}" || text == u"null")
            return {};
        // Brackets at both ends are required before parsing is tried, so "[draft] note" is shown
        // as it stands while "[12, 13]" is decoded and becomes "12, 13".
        const bool object = text.startsWith(u'{') && text.endsWith(u'}');
        const bool list = text.startsWith(u'[') && text.endsWith(u']');
        if (!object && !list)
            return text;
        const Json decoded = parseJson(text.toUtf8());
        // Text in brackets that is not valid JSON is shown unchanged instead of being lost.
        return decoded.is_discarded() ? text : subjectOf(decoded, depth + 1);
    }
    if (value.is_array()) {
        QStringList parts;
        for (const Json& element : value)
            if (QString part = subjectOf(element, depth + 1); !part.isEmpty())
                parts << part;
        return parts.join(u", "_s);
    }
    if (value.is_object()) {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it->is_null() || json::textOf(*it).trimmed().isEmpty())
                continue;
            // Only objects and lists recurse; a text member is shown as it is, without decoding.
            // {"type": "vat", "year": 2024} gives "Type vat · Exercice 2024".
            const QString shown = it->is_object() || it->is_array() ? subjectOf(*it, depth + 1) : json::textOf(*it);
            parts << memberLabel(it.key()) + u' ' + shown;
        }
        return parts.join(u" · "_s);
    }
    return json::textOf(value);
}

bool isFalse(const Json& map, const char* key)
{
    // A missing member or one of another type is not false, so statementFailed() treats an absent
    // control as not failed.
    const Json* v = json::at(map, key);
    return v && v->is_boolean() && !v->get<bool>();
}

} // namespace

QString accessSubjectLabel(const Json* subject) { return json::absent(subject) ? QString() : subjectOf(*subject, 0); }

QString accessActionLabel(const Json* action)
{
    return fdCodeLabel(u"fd.access.action."_s, json::absent(action) ? QString() : json::textOf(*action));
}

QString accessWhen(const Json* createdAt, const QString& language, const QString& zone)
{
    const std::optional<QDateTime> read =
        json::absent(createdAt) ? std::nullopt : json::parseIsoDate(json::textOf(*createdAt).trimmed());
    if (!read)
        return u"-"_s;
    // The instant is moved to the user's zone before formatting, so both the day and the hour are
    // the user's own.
    return QLocale(intlTagFor(language))
        .toString(UserTime::wallIn(zone, *read), datePatternFor(language) + u" HH:mm"_s);
}

QString accessWho(const Json& row)
{
    for (const char* key : {"user", "email"})
        if (const Json* v = json::at(row, key))
            return json::textOf(*v);
    return u"-"_s;
}

bool integrityOk(const Json& answer)
{
    const Json* ok = json::at(answer, "ok");
    return ok && ok->is_boolean() && ok->get<bool>();
}

QString chainValue(const Json& value)
{
    const QString text = json::textOf(value);
    return text.size() > 16 ? text.left(16) + u"..."_s : text;
}

QStringList integrityBrokenLines(const Json& answer)
{
    QStringList lines;
    const Json* broken = json::at(answer, "broken");
    for (const Json& link : broken ? fdList(*broken) : std::vector<Json>{}) {
        // The entry id stands in only when the link has no "reference".
        const QString ref = json::at(link, "reference") ? fdText(link, "reference") : fdText(link, "entry_id");
        lines << Strings::of(
            u"fd.integrity.broken"_s,
            {{u"ref"_s, ref}, {u"reason"_s, fdCodeLabel(u"fd.integrity.reason."_s, fdText(link, "reason"))}});
    }
    return lines;
}

QString backupsSize(const Json& answer)
{
    // Tenths of a mebibyte in whole numbers, halves away from zero: a binary fraction would
    // round some sizes the wrong way. A size read through Decimal is below 10^13 bytes, so ten
    // times it stays far inside 64 bits.
    const Json* size = json::at(answer, "total_size");
    // A missing size, one that is not a JSON number and one that Decimal cannot read all count as
    // 0 bytes, shown as "0.0 Mo".
    const std::int64_t bytes =
        size && size->is_number()
            ? Decimal::parse(json::textOf(size)).value_or(Decimal()).rounded(0).micros() / Decimal::kScale
            : 0;
    // Adding 524288, half of 1048576, before dividing rounds to the nearest tenth: 1310720 bytes
    // (1.25 mebibytes) give 13631488 / 1048576 = 13, shown as "1.3 Mo". The sign is taken off
    // first because integer division cuts toward zero, and it returns as text below.
    const std::int64_t tenths = ((bytes < 0 ? -bytes : bytes) * 10 + 524288) / 1048576;
    return (bytes < 0 ? u"-"_s : QString()) + QString::number(tenths / 10) + u'.' + QString::number(tenths % 10)
           + u" Mo"_s;
}

QString gdprFileName(const QString& partyName, QDate today)
{
    static const QRegularExpression unsafe(u"[^A-Za-z0-9_-]+"_s);
    QString safe = partyName;
    // A whole run becomes one "_", and accented letters count as unsafe: "Café 21" turns into
    // "Caf_21".
    safe.replace(unsafe, u"_"_s);
    return u"rgpd_"_s + safe + u'_' + today.toString(u"yyyy-MM-dd"_s) + u".json"_s;
}

QByteArray gdprFileBytes(const Json& answer)
{
    const std::string text = answer.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool statementFailed(const Json& statement)
{
    return isFalse(statement, "balance_ok") || isFalse(statement, "trailer_ok");
}

StatementLine statementLine(const Json& statement, NumberFormatStyle style, const QString& language)
{
    const auto balance = [&](const char* key) { return fdAmount(json::at(statement, key), style, language); };
    // Computed once, so the control's wording and the failed flag cannot disagree.
    const bool failed = statementFailed(statement);
    return StatementLine{.label = Strings::of(u"fd.bank.statement"_s, {{u"seq"_s, fdText(statement, "sequence")},
                                                                       {u"iban"_s, fdText(statement, "iban")}}),
                         .value = balance("opening_balance") + u" > "_s + balance("closing_balance") + u" · "_s
                                  + Strings::of(failed ? u"fd.bank.control_ko"_s : u"fd.bank.control_ok"_s),
                         .failed = failed};
}

std::vector<std::pair<QString, QString>> migrationCounts(const Json& report)
{
    std::vector<std::pair<QString, QString>> counts;
    // This list fixes the display order, whatever the report's own order. A count of 0 is still
    // shown, since only an absent key is skipped.
    for (const char* key : {"rows", "create", "update", "unchanged", "entries", "lines", "skipped"})
        if (const Json* v = json::at(report, key))
            counts.emplace_back(Strings::of(u"fd.mig.stat."_s + QLatin1String(key)), json::textOf(*v));
    return counts;
}

QStringList migrationErrorLines(const Json& report)
{
    QStringList lines;
    const Json* errors = json::at(report, "errors");
    for (const Json& error : errors ? fdList(*errors) : std::vector<Json>{}) {
        // The test precedes the append, so the list stops at exactly 30 lines. Its length is
        // therefore not the number of errors in the report.
        if (lines.size() == kMigrationErrorsShown)
            break;
        const QString line = fdText(error, "line");
        lines << Strings::of(u"fd.mig.error_line"_s, {{u"line"_s, line.isEmpty() ? u"-"_s : line},
                                                      {u"code"_s, fdText(error, "code")},
                                                      {u"value"_s, fdText(error, "value")}});
    }
    return lines;
}

bool migrationHasErrors(const Json& report)
{
    // This reads the report itself and not the shortened lines; "errors" that is missing, empty or
    // not a list counts as none.
    const Json* errors = json::at(report, "errors");
    return errors && errors->is_array() && !errors->empty();
}

bool migrationCommitted(const Json& report)
{
    const Json* committed = json::at(report, "committed");
    return committed && committed->is_boolean() && committed->get<bool>();
}

} // namespace kv
