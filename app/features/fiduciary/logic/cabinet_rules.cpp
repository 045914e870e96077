/*
 * Turns service answers and typed form texts into request bodies, subtitles and status choices for
 * the anti-money-laundering file, the engagement letters and the mandates. The functions share no
 * state except constant key lists, each built on first use. Form texts are trimmed on the way into
 * a body; a blank one becomes null in identity and mandate bodies but is left out of owner and
 * letter bodies. An owner form goes through ownerFormFaults() first and ownerFromForm() second,
 * since the second reports no unreadable field.
 */
#include "features/fiduciary/logic/cabinet_rules.h"

#include "features/fiduciary/logic/fidu_readers.h"
#include "l10n/strings.h"
#include "util/decimal.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

Json trimmedOrNull(const QString& text)
{
    // Null keeps the key in the body where leaving it out would say nothing about the field: "  "
    // gives null, " abc " gives "abc".
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(json::toUtf8(trimmed));
}

// A percentage typed with "," or "." as the decimal point, exact.
std::optional<Decimal> readPercentage(const QString& text)
{
    QString typed = text.trimmed();
    typed.replace(u',', u'.');
    // Blank and unreadable text both give no value, so a caller that must tell them apart tests
    // for blank itself.
    return typed.isEmpty() ? std::nullopt : Decimal::parseExact(typed);
}

Json numberOf(Decimal value)
{
    // A value without a fractional part is written as an integer, so 25 goes out as 25 and not as
    // 25.0.
    if (value.micros() % Decimal::kScale == 0)
        return Json(value.micros() / Decimal::kScale);
    // The shortest text of the exact value, read back as the JSON number it writes.
    return parseJson(json::toUtf8(value.toString()));
}

} // namespace

const QStringList& amlNaturalPersonKeys()
{
    // The order here is the order in which amlIdentityBody() adds the keys. The list is static, so
    // the returned reference stays valid after the call.
    static const QStringList keys{u"last_name"_s, u"first_name"_s,       u"birth_date"_s,        u"birth_place"_s,
                                  u"address"_s,   u"id_document_type"_s, u"id_document_number"_s};
    return keys;
}

const QStringList& amlLegalEntityKeys()
{
    static const QStringList keys{u"name"_s, u"legal_form"_s, u"enterprise_number"_s, u"registered_office"_s};
    return keys;
}

const QStringList& amlControlTypes()
{
    static const QStringList types{u"shares"_s, u"votes"_s, u"other_control"_s, u"senior_manager"_s};
    return types;
}

QString amlClientKind(const Json& answer)
{
    const Json* file = json::at(answer, "file");
    // A missing "file" and an empty "client_kind" both leave this empty, so one test below
    // supplies the default for either.
    const QString kind = file ? fdText(fdMap(*file), "client_kind") : QString();
    return kind.isEmpty() ? u"legal_entity"_s : kind;
}

Json amlIdentityBody(const QString& kind, const QMap<QString, QString>& identity, const AmlRelation& relation,
                     bool verified)
{
    Json body = Json::object();
    body["client_kind"] = json::toUtf8(kind);
    Json fields = Json::object();
    // The loop runs over the kind's keys and not over the map: values typed for the other kind are
    // left out, and a key the map lacks yields an empty text, hence null. Any kind other than
    // "natural_person" takes the company's keys.
    for (const QString& key : kind == u"natural_person" ? amlNaturalPersonKeys() : amlLegalEntityKeys())
        fields[json::toUtf8(key)] = trimmedOrNull(identity.value(key));
    body["identity"] = std::move(fields);
    body["relationship_purpose"] = trimmedOrNull(relation.purpose);
    body["verification_method"] = trimmedOrNull(relation.verificationMethod);
    body["relationship_started_on"] = trimmedOrNull(relation.startedOn);
    body["relationship_ended_on"] = trimmedOrNull(relation.endedOn);
    body["ubo_proof_date"] = trimmedOrNull(relation.uboProofDate);
    // Without the request to verify, the key is absent rather than false.
    if (verified)
        body["mark_verified"] = true;
    return body;
}

Json amlOwnerPayload(const Json& owner)
{
    Json payload = Json::object();
    const Json* name = json::at(owner, "name");
    payload["name"] = name ? *name : Json(nullptr);
    // The birth date is reduced by fdDayPart(), while the values below are copied as JSON, so a
    // percentage keeps the type it arrived with.
    if (const Json* birth = json::at(owner, "birth_date"))
        payload["birth_date"] = json::toUtf8(fdDayPart(birth));
    for (const char* key : {"nationality", "ownership_pct", "control_type"})
        if (const Json* v = json::at(owner, key))
            payload[key] = *v;
    return payload;
}

QStringList ownerFormFaults(const OwnerForm& form)
{
    QStringList faults;
    const QString nationality = form.nationality.trimmed();
    // The length after trimming decides: " fr " passes, "FRA" is a fault, a blank field is not.
    if (!nationality.isEmpty() && nationality.size() != 2)
        faults << u"nationality"_s;
    // The blank test has to come first, because readPercentage() gives no value for a blank field
    // either.
    if (!form.percentage.trimmed().isEmpty() && !readPercentage(form.percentage))
        faults << u"ownership_pct"_s;
    return faults;
}

std::optional<Json> ownerFromForm(const OwnerForm& form)
{
    // The name is the one required field; without it no owner is built, whatever else is filled
    // in.
    const QString name = form.name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    Json owner = Json::object();
    owner["name"] = json::toUtf8(name);
    if (const QString birth = form.birthDate.trimmed(); !birth.isEmpty())
        owner["birth_date"] = json::toUtf8(birth);
    // Two typed characters go out in capitals, "fr" as "FR". Other lengths are skipped here, which
    // is why ownerFormFaults() has to run before.
    if (const QString nationality = form.nationality.trimmed(); nationality.size() == 2)
        owner["nationality"] = json::toUtf8(nationality.toUpper());
    // "12,5" is read as 12.5 and sent as the number 12.5, not as a text.
    if (const std::optional<Decimal> pct = readPercentage(form.percentage))
        owner["ownership_pct"] = numberOf(*pct);
    owner["control_type"] = json::toUtf8(form.controlType);
    return owner;
}

QString amlOwnerSubtitle(const Json& owner)
{
    // Parts are collected and then joined, so a missing one leaves no stray separator: 25 and "FR"
    // without a control type give "25 % · FR".
    QStringList parts;
    if (const QString pct = fdText(owner, "ownership_pct"); !pct.isEmpty())
        parts << pct + u" %"_s;
    if (const QString control = fdText(owner, "control_type"); !control.isEmpty())
        parts << fdCodeLabel(u"fd.aml.control."_s, control);
    if (const QString nationality = fdText(owner, "nationality"); !nationality.isEmpty())
        parts << nationality;
    return parts.join(u" · "_s);
}

QString amlMissingLine(const Json& answer)
{
    const Json* status = json::at(answer, "status");
    const Json* missing = status ? json::at(*status, "missing") : nullptr;
    QStringList items;
    // "identity.birth_date" is looked up as "birth_date". Without a dot lastIndexOf() gives -1, so
    // mid(0) keeps the whole item.
    for (const QString& item : missing ? fdStrings(*missing) : QStringList())
        items << fdCodeLabel(u"fd.aml.missing."_s, item.mid(item.lastIndexOf(u'.') + 1));
    // Returning here avoids a sentence with an empty list in it.
    if (items.isEmpty())
        return {};
    return Strings::of(u"fd.aml.missing"_s, {{u"list"_s, items.join(u", "_s)}});
}

Tone amlLevelTone(const QString& level)
{
    if (level == u"high")
        return Tone::red;
    if (level == u"medium")
        return Tone::amber;
    return Tone::green;
}

std::vector<std::pair<QString, bool>> amlRiskAnswers(const Json& answer)
{
    std::vector<std::pair<QString, bool>> answers;
    const Json* factors = json::at(answer, "risk_factors");
    const Json* given = json::at(answer, "risk_answers");
    for (const QString& factor : factors ? fdStrings(*factors) : QStringList()) {
        const Json* yes = given ? json::at(*given, json::toUtf8(factor)) : nullptr;
        // A factor without an answer stays in the result as no. The type is tested before
        // get<bool>(), which throws on a value that is not a boolean.
        answers.emplace_back(factor, yes && yes->is_boolean() && yes->get<bool>());
    }
    return answers;
}

const QStringList& letterFieldKeys()
{
    static const QStringList keys{u"client_representative"_s, u"starts_on"_s, u"mission_scope"_s, u"fees"_s,
                                  u"notice_months"_s,         u"liability"_s, u"disputes"_s,      u"place"_s};
    return keys;
}

LetterReading letterBody(const QMap<QString, QString>& fields)
{
    LetterReading reading{.body = Json::object()};
    for (const QString& key : letterFieldKeys()) {
        const QString text = fields.value(key).trimmed();
        // A blank field leaves its key out of the body, unlike the nulls of mandateBody().
        if (text.isEmpty())
            continue;
        if (key == u"notice_months") {
            bool whole = false;
            // "3" is accepted, while "3.5", "three" and a number too large for 64 bits all clear
            // the flag.
            const qlonglong months = text.toLongLong(&whole, 10);
            if (!whole) {
                // Reading goes on after a bad value, so the body still holds the other fields. The
                // caller has to check noticeInvalid before using it.
                reading.noticeInvalid = true;
                continue;
            }
            reading.body["notice_months"] = static_cast<std::int64_t>(months);
            continue;
        }
        reading.body[json::toUtf8(key)] = json::toUtf8(text);
    }
    return reading;
}

// A sent letter can return to draft, a signed one can only end. "ended" and any unknown status
// offer no move.
QStringList letterTargets(const QString& status)
{
    if (status == u"draft")
        return {u"sent"_s, u"signed"_s};
    if (status == u"sent")
        return {u"signed"_s, u"draft"_s};
    if (status == u"signed")
        return {u"ended"_s};
    return {};
}

QString letterSubtitle(const Json& letter, const QString& language, const QString& zone)
{
    QStringList parts;
    if (const Json* starts = json::at(letter, "starts_on"))
        parts << Strings::of(u"fd.mandates.from"_s, {{u"date"_s, fdDate(starts, language, zone)}});
    if (const Json* signedAt = json::at(letter, "signed_at"))
        parts << Strings::of(u"fd.letter.signed_at"_s, {{u"date"_s, fdDate(signedAt, language, zone)}});
    return parts.join(u" · "_s);
}

const QStringList& mandateKinds()
{
    static const QStringList kinds{u"vat"_s, u"biztax"_s, u"ipp"_s, u"belcotax"_s};
    return kinds;
}

const QStringList& mandateStatuses()
{
    static const QStringList statuses{u"pending"_s, u"active"_s, u"ended"_s};
    return statuses;
}

Json mandateBody(bool isNew, const QString& kind, const QString& status, const MandateTexts& texts)
{
    Json body = Json::object();
    // "type" and "status" exclude each other: a new mandate ignores the status argument, a change
    // ignores the kind.
    if (isNew)
        body["type"] = json::toUtf8(kind);
    else
        body["status"] = json::toUtf8(status);
    // The four keys are present even when blank, so a text the user has cleared goes out as null.
    body["starts_on"] = trimmedOrNull(texts.startsOn);
    body["ends_on"] = trimmedOrNull(texts.endsOn);
    body["reference"] = trimmedOrNull(texts.reference);
    body["notes"] = trimmedOrNull(texts.notes);
    return body;
}

QString mandateSubtitle(const Json& mandate, const QString& language, const QString& zone)
{
    // The status opens the line without a test; the parts after it are added only when the mandate
    // holds them.
    QStringList parts{fdCodeLabel(u"fd.mandates.status."_s, fdText(mandate, "status"))};
    if (const Json* starts = json::at(mandate, "starts_on"))
        parts << Strings::of(u"fd.mandates.from"_s, {{u"date"_s, fdDate(starts, language, zone)}});
    if (const Json* ends = json::at(mandate, "ends_on"))
        parts << Strings::of(u"fd.mandates.until"_s, {{u"date"_s, fdDate(ends, language, zone)}});
    if (const QString reference = fdText(mandate, "reference"); !reference.isEmpty())
        parts << reference;
    return parts.join(u" · "_s);
}

} // namespace kv
