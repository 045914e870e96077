/*
 * Turns one compliance answer into the texts, icons and tones of a card. readComplianceCard
 * fetches the answer's sub-objects through cpMap, which hands out a shared empty object for
 * whatever is missing, so the row code needs no checks of its own. Small readers then supply
 * words, default statuses and check days, and joined drops the empty ones before they reach a row.
 * Nothing is remembered between calls: the function-local statics are constants. The dashboard and
 * the notifications read their answers through cpMap and cpObjects too.
 */
#include "features/compliance/logic/compliance_card.h"

#include "l10n/strings.h"
#include "models/json_read.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// One object lives for the rest of the program, which lets cpMap return it by reference.
const Json& emptyMap()
{
    static const Json empty = Json::object();
    return empty;
}

// Gives null for an absent key or a parent that is no object, but a real pointer for a key holding
// JSON null; present tells those two apart. The pointer leads into parent and must not outlive it.
const Json* member(const Json& parent, std::string_view key)
{
    if (!parent.is_object())
        return nullptr;
    const auto found = parent.find(key);
    return found == parent.end() ? nullptr : &*found;
}

QString word(const Json& parent, std::string_view key) { return cpWord(member(parent, key)); }

bool present(const Json& parent, std::string_view key)
{
    const Json* v = member(parent, key);
    return v && !v->is_null();
}

// An empty status counts as missing, so callers can compare the result with known words without
// testing for emptiness.
QString statusOr(const Json& parent, const QString& fallback)
{
    const QString status = word(parent, "status");
    return status.isEmpty() ? fallback : status;
}

// Without a readable day the result is empty rather than a label with a gap in it, and joined then
// leaves it out.
QString checkedOn(const Json& parent, const QString& zone)
{
    const QString day = cpDate(member(parent, "checked_at"), zone);
    return day.isEmpty() ? QString() : Strings::of(u"cp.checked_on"_s, {{u"date"_s, day}});
}

// Skipping empty parts keeps the glue from doubling or hanging at an end: "A", "" and "B" glued by
// " · " give "A · B", and parts that are all empty give an empty text.
QString joined(const QStringList& parts, const QString& glue)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(glue);
}

QString levelIcon(const QString& level)
{
    if (level == u"critical")
        return u"error_outline"_s;
    if (level == u"warning")
        return u"warning_amber"_s;
    return u"info_outline"_s;
}

// Tries the catalogue by id, then the type's own name, then the bare id. Getting the key itself
// back from Strings::of is taken as "no text for it", so a raw key never becomes the label this
// way.
QString documentTypeLabel(const Json& type)
{
    const QString id = word(type, "id");
    if (!id.isEmpty()) {
        const QString key = u"cp.doc."_s + id;
        const QString text = Strings::of(key);
        if (text != key)
            return text;
    }
    const QString name = word(type, "name");
    return name.isEmpty() ? id : name;
}

} // namespace

const QString& ComplianceCard::officialRetentionCheckPage()
{
    static const QString page = u"https://www.socialsecurity.be/site_fr/employer/applics/30bis/index.htm"_s;
    return page;
}

// The reference points into parent or at the shared empty object, so a caller that keeps it must
// keep parent alive and unchanged.
const Json& cpMap(const Json& parent, std::string_view key)
{
    const Json* v = member(parent, key);
    return v && v->is_object() ? *v : emptyMap();
}

// The entries are copied, so the result stays usable after the answer is gone. A missing key or a
// value that is no list gives an empty vector.
std::vector<Json> cpObjects(const Json& parent, std::string_view key)
{
    std::vector<Json> out;
    const Json* v = member(parent, key);
    if (v && v->is_array())
        for (const Json& e : *v)
            if (e.is_object())
                out.push_back(e);
    return out;
}

ComplianceCard readComplianceCard(const Json& answer, const QString& dossierName, const QString& zone)
{
    ComplianceCard card;
    const Json& bce = cpMap(answer, "bce");
    const Json& vat = cpMap(answer, "vat");
    const Json& ret = cpMap(answer, "retainment");
    const Json& peppol = cpMap(answer, "peppol");

    // Identity.
    card.heading = word(bce, "official_name");
    // The register's official name wins, then the company name in the answer, then the name the
    // caller passed in.
    if (card.heading.isEmpty())
        card.heading = word(cpMap(answer, "company"), "name");
    if (card.heading.isEmpty())
        card.heading = dossierName;
    card.demo = json::bool_(member(answer, "demo"));
    const QString enterprise = word(bce, "enterprise_number");
    card.numbers =
        joined({word(vat, "number"),
                enterprise.isEmpty() ? QString() : Strings::of(u"cp.bce.number"_s, {{u"number"_s, enterprise}})},
               u" · "_s);
    card.checkLine = present(answer, "checked_at")
                         ? Strings::of(u"cp.last_check"_s, {{u"date"_s, cpDate(member(answer, "checked_at"), zone)}})
                         : Strings::of(u"cp.never_checked"_s);
    card.kboUrl = word(bce, "kbo_url");

    // Register.
    const QString bceStatus = statusOr(bce, u"unknown"_s);
    QStringList bceSub;
    // The date is added for a ceased company whose "since" is set; the answer's own label is used
    // when the status is unknown, where the pill alone says little.
    if (bceStatus == u"ceased" && present(bce, "since"))
        bceSub << Strings::of(u"cp.bce.ceased_since"_s, {{u"date"_s, cpDate(member(bce, "since"), zone)}});
    if (bceStatus == u"unknown")
        bceSub << word(bce, "label");
    bceSub << checkedOn(bce, zone);
    card.bce = {u"business"_s,
                Strings::of(u"cp.bce"_s),
                joined(bceSub, u" · "_s),
                {{cpStatusLabel(u"bce"_s, bceStatus), cpToneOf(bceStatus)}}};

    // VAT: a dossier under the franchise scheme is rightly absent from VIES.
    const QString vatStatus = statusOr(vat, u"unknown"_s);
    const bool franchise = json::bool_(member(vat, "franchise"));
    card.vat.icon = u"receipt_long"_s;
    card.vat.label = Strings::of(u"cp.vat"_s);
    if (franchise)
        card.vat.pills.push_back({Strings::of(u"cp.vat.franchise"_s), CpTone::neutral});
    // Under the franchise scheme an "invalid" number keeps its label but loses its warning tone,
    // since absence from VIES is expected there. Any other status keeps its usual tone, and the
    // franchise pill stands before this one.
    card.vat.pills.push_back({cpStatusLabel(u"vat"_s, vatStatus),
                              franchise && vatStatus == u"invalid" ? CpTone::neutral : cpToneOf(vatStatus)});
    card.vat.sub =
        joined({franchise ? Strings::of(u"cp.vat.franchise_note"_s) : QString(), checkedOn(vat, zone)}, u" · "_s);

    // Retention.
    const QString retStatus = statusOr(ret, u"unchecked"_s);
    QStringList retLines;
    // Social and fiscal debts are separate checks, each with its own line. A part that is missing
    // or unchecked adds no line, so an answer without either leaves just the lines added below.
    for (const auto& [key, labelKey] :
         {std::pair{"social", u"cp.ret.social"_s}, std::pair{"fiscal", u"cp.ret.fiscal"_s}}) {
        const Json& part = cpMap(ret, key);
        const QString status = statusOr(part, u"unchecked"_s);
        if (status == u"unchecked")
            continue;
        QString line = Strings::of(
            u"cp.ret.line"_s, {{u"label"_s, Strings::of(labelKey)}, {u"value"_s, cpStatusLabel(u"ret"_s, status)}});
        const Json* pct = member(part, "pct");
        // The percentage is added for a debt with a number above zero: a pct of 35 puts the
        // cp.ret.pct text in brackets after the line, while 0 or a pct sent as text adds nothing.
        if (status == u"debt" && pct && pct->is_number() && pct->get<double>() > 0)
            line += u" ("_s + Strings::of(u"cp.ret.pct"_s, {{u"pct"_s, cpWord(pct)}}) + u')';
        retLines << line;
    }
    retLines << checkedOn(ret, zone);
    // A debt shows no validity date, even when the answer carries one.
    if (present(ret, "expires_at") && retStatus != u"debt")
        retLines << Strings::of(u"cp.ret.valid_until"_s, {{u"date"_s, cpDate(member(ret, "expires_at"), zone)}});
    // Only a real boolean true counts as on; a missing flag or one of another kind reads as off.
    const bool serviceOn = [&] {
        const Json* v = member(ret, "service_enabled");
        return v && v->is_boolean() && v->get<bool>();
    }();
    if (retStatus == u"unchecked" && !serviceOn)
        retLines << Strings::of(u"cp.ret.service_off"_s);
    card.retention = {u"gavel"_s,
                      Strings::of(u"cp.retainment"_s),
                      joined(retLines, u"\n"_s),
                      {{cpStatusLabel(u"ret"_s, retStatus), cpToneOf(retStatus)}}};
    // Follows the overall status alone, so the check is offered whether or not the service is
    // enabled.
    card.offersRetentionCheck = retStatus == u"unchecked";
    card.retentionCheckUrl = word(ret, "check_url");
    if (card.retentionCheckUrl.isEmpty())
        card.retentionCheckUrl = ComplianceCard::officialRetentionCheckPage();

    // Alerts.
    const auto alerts = cpObjects(answer, "alerts");
    for (const Json& alert : alerts) {
        // Tested before each row is added, so the counting row appears only when something is left
        // over: 25 alerts give 20 rows and one for the remaining 5, while exactly 20 give 20 rows
        // and no more.
        if (card.alerts.size() == ComplianceCard::kMostAlerts) {
            const auto rest = qint64(alerts.size() - ComplianceCard::kMostAlerts);
            card.alerts.push_back({u"more_horiz"_s,
                                   Strings::plural(u"cp.more_alerts"_s, rest, {{u"n"_s, QString::number(rest)}}),
                                   {},
                                   {}});
            break;
        }
        // The code and the level become parts of catalogue keys, so a new alert code needs both a
        // cp.alert. and a cp.hint. text.
        const QString code = word(alert, "code");
        const QString level = word(alert, "level");
        card.alerts.push_back({levelIcon(level),
                               Strings::of(u"cp.alert."_s + code),
                               Strings::of(u"cp.hint."_s + code),
                               {{Strings::of(u"cp.lvl."_s + level), cpToneOf(level), true}}});
    }
    // Keeps the list from ever being empty, so the number of rows is not the number of alerts.
    if (card.alerts.empty())
        card.alerts.push_back({u"verified"_s,
                               Strings::of(u"cp.no_alert"_s),
                               QString(),
                               {{Strings::of(u"cp.dash.empty_title"_s), CpTone::ok}}});

    // Peppol.
    const QString ppStatus = statusOr(peppol, u"unknown"_s);
    // These statuses all draw the registered mark, whereas the document types further down are
    // shown for "registered" alone.
    card.peppolRegistered = ppStatus == u"registered" || ppStatus == u"ok" || ppStatus == u"active";
    card.peppol = {
        QString(),
        Strings::of(u"cp.peppol"_s),
        joined({checkedOn(peppol, zone), present(peppol, "error") ? Strings::of(u"cp.pp.check_error"_s) : QString()},
               u" · "_s),
        {{cpStatusLabel(u"pp"_s, ppStatus), cpToneOf(ppStatus)}}};
    // The optionals stay unset for a missing or null value, which keeps "not given" distinct from
    // an empty text.
    if (present(peppol, "identifier"))
        card.peppolIdentifier = word(peppol, "identifier");
    if (present(peppol, "access_point"))
        card.peppolAccessPoint = word(peppol, "access_point");
    card.showsDocumentTypes = ppStatus == u"registered";
    const auto types = cpObjects(peppol, "document_types");
    for (const Json& type : types) {
        // Same cut as for the alerts: 42 types give 30 labels and a last entry counting 12.
        if (card.documentTypes.size() == ComplianceCard::kMostDocumentTypes) {
            card.documentTypes << Strings::of(
                u"cp.pp.more_types"_s,
                {{u"n"_s, QString::number(qsizetype(types.size()) - ComplianceCard::kMostDocumentTypes)}});
            break;
        }
        card.documentTypes << documentTypeLabel(type);
    }
    return card;
}

} // namespace kv
