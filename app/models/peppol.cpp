/*
 * Reads the service's Peppol answers into records and derives the few values that need more than
 * one field. Each record has one template reader in an unnamed namespace, and its two fromJson
 * overloads pass it a parsed document or a view, so both forms follow the same rules. PeppolStatus
 * nests the identity, account, transport, access point and document types. Its questions about
 * being active, external or registered go through effectiveStatus, so a change to that fallback
 * reaches them all.
 */
#include "models/peppol.h"

namespace kv {

using namespace json;

namespace {

// The parameter json hides the namespace of the same name in plain expressions. In front of "::"
// only namespaces and types are considered, so json::readRecord still finds the helper.
template <typename V>
PeppolIdentity readPeppolIdentity(const V& json)
{
    return json::readRecord("PeppolIdentity", [&] {
        // Not kept: "id", "scheme", "value", "incoming_enabled", "meta" (none can fail).
        PeppolIdentity i;
        i.fullId = textFormOrNone(json, "full_id");
        // An identity read without a status counts as "pending". When the enclosing answer has no
        // status either, effectiveStatus then gives "pending" and not "none".
        i.status = textForm(json, "status", QStringLiteral("pending"));
        i.b2brAccountId = idOrNone(json, "b2br_account_id");
        i.activatedAt = dateOrNull_(at(json, "activated_at"));
        i.deletedAt = dateOrNull_(at(json, "deleted_at"));
        i.lastCheckedAt = dateOrNull_(at(json, "last_checked_at"));
        i.lastError = textFormOrNone(json, "last_error");
        return i;
    });
}

} // namespace

PeppolIdentity PeppolIdentity::fromJson(const Json& json) { return readPeppolIdentity(json); }
PeppolIdentity PeppolIdentity::fromJson(const JsonView& json) { return readPeppolIdentity(json); }

namespace {

template <typename V>
PeppolAccount readPeppolAccount(const V& json)
{
    return json::readRecord("PeppolAccount", [&] {
        PeppolAccount a;
        a.id = idOrNone(json, "id");
        a.name = textFormOrNone(json, "name");
        a.archived = bool_(at(json, "archived"));
        return a;
    });
}

} // namespace

PeppolAccount PeppolAccount::fromJson(const Json& json) { return readPeppolAccount(json); }
PeppolAccount PeppolAccount::fromJson(const JsonView& json) { return readPeppolAccount(json); }

namespace {

// The switch keys read here are spelled out again in PeppolTransport::flag, so a new switch has to
// be added in both places.
template <typename V>
PeppolTransport readPeppolTransport(const V& json)
{
    return json::readRecord("PeppolTransport", [&] {
        PeppolTransport t;
        t.enabled = bool_(at(json, "enabled"));
        t.reception = bool_(at(json, "reception"));
        t.invoice = bool_(at(json, "invoice"));
        t.creditNote = bool_(at(json, "credit_note"));
        t.selfBilling = bool_(at(json, "self_billing"));
        t.order = bool_(at(json, "order"));
        t.applicationResponse = bool_(at(json, "application_response"));
        t.standardDocuments = stringList_(at(json, "standard_documents"));
        return t;
    });
}

} // namespace

PeppolTransport PeppolTransport::fromJson(const Json& json) { return readPeppolTransport(json); }
PeppolTransport PeppolTransport::fromJson(const JsonView& json) { return readPeppolTransport(json); }

// The comparison is exact: "credit_note" finds the switch, while "creditNote" or "Credit_Note"
// gives false. "standard_documents" is a list and not a switch, so it gives false too.
bool PeppolTransport::flag(const QString& name) const
{
    if (name == u"enabled")
        return enabled;
    if (name == u"reception")
        return reception;
    if (name == u"invoice")
        return invoice;
    if (name == u"credit_note")
        return creditNote;
    if (name == u"self_billing")
        return selfBilling;
    if (name == u"order")
        return order;
    if (name == u"application_response")
        return applicationResponse;
    return false;
}

namespace {

// Serves both the registration state and the look-up of a participant, which each carry an
// "access_point" object.
template <typename V>
PeppolAccessPoint readPeppolAccessPoint(const V& json)
{
    return json::readRecord("PeppolAccessPoint", [&] {
        PeppolAccessPoint p;
        p.smpHost = textFormOrNone(json, "smp_host");
        p.providerName = textFormOrNone(json, "provider_name");
        p.endpointUrl = textFormOrNone(json, "endpoint_url");
        p.technicalContact = textFormOrNone(json, "technical_contact");
        return p;
    });
}

} // namespace

PeppolAccessPoint PeppolAccessPoint::fromJson(const Json& json) { return readPeppolAccessPoint(json); }
PeppolAccessPoint PeppolAccessPoint::fromJson(const JsonView& json) { return readPeppolAccessPoint(json); }

namespace {

template <typename V>
PeppolDocumentType readPeppolDocumentType(const V& json)
{
    return json::readRecord("PeppolDocumentType", [&] {
        PeppolDocumentType d;
        d.id = textForm(json, "id");
        // The id is read a second time as the fallback, so an entry with only the id "x" is also
        // named "x".
        d.name = textForm(json, "name", textForm(json, "id"));
        d.family = textFormOrNone(json, "family");
        d.description = textFormOrNone(json, "description");
        return d;
    });
}

} // namespace

PeppolDocumentType PeppolDocumentType::fromJson(const Json& json) { return readPeppolDocumentType(json); }
PeppolDocumentType PeppolDocumentType::fromJson(const JsonView& json) { return readPeppolDocumentType(json); }

namespace {

template <typename V>
PeppolStatus readPeppolStatus(const V& json)
{
    return json::readRecord("PeppolStatus", [&] {
        PeppolStatus s;
        // Only published and checkedAt come from this nested object. Binding to a const reference
        // also keeps the object alive if the helper returns it by value.
        const auto& smp = objectOrNothing(at(json, "smp"));
        s.identity = nestedOrNone<PeppolIdentity>(json, "identity");
        s.account = nestedOrNone<PeppolAccount>(json, "account");
        s.transport = nestedOrNone<PeppolTransport>(json, "transport");
        s.accessPoint = nestedOrNone<PeppolAccessPoint>(json, "access_point");
        s.participantId = strOrNull_(at(json, "participant_id"));
        s.status = strOrNull_(at(json, "status"));
        s.published = bool_(at(smp, "published"));
        s.checkedAt = dateOrNull_(at(smp, "checked_at"));
        s.source = strOrNull_(at(json, "source"));
        s.supportedDocuments = tolerantList<PeppolDocumentType>(json, "supported_documents");
        s.canRegister = bool_(at(json, "can_register"));
        // The messages and their codes are read independently and their lengths are not compared
        // here, so code that pairs them by position must bound the index by both lists.
        s.blockers = stringList_(at(json, "blockers"));
        s.blockerCodes = stringList_(at(json, "blocker_codes"));
        s.managedByBrevalund = bool_(at(json, "managed_by_brevalund"));
        s.externalProvider = textFormOrNone(json, "external_provider");
        // Defaults to true, as the field does, so an answer that leaves the key out does not
        // report the provider as unconfigured.
        s.providerConfigured = bool_(at(json, "provider_configured"), true);
        return s;
    });
}

} // namespace

PeppolStatus PeppolStatus::fromJson(const Json& json) { return readPeppolStatus(json); }
PeppolStatus PeppolStatus::fromJson(const JsonView& json) { return readPeppolStatus(json); }

// A status that is present but empty still wins over the identity's: "" beside an identity that is
// "active" gives "none". The result is therefore never empty.
QString PeppolStatus::effectiveStatus() const
{
    std::optional<QString> picked = status;
    if (!picked && identity)
        picked = identity->status;
    if (!picked || picked->isEmpty())
        return QStringLiteral("none");
    return *picked;
}

// Falls back on presence alone, so an empty participantId is returned as it is. The identity's
// fullId may itself be none.
std::optional<QString> PeppolStatus::effectiveParticipantId() const
{
    if (participantId)
        return participantId;
    if (identity)
        return identity->fullId;
    return std::nullopt;
}

// Searches the ids gathered so far for each document, which keeps the first occurrence in place:
// b, a, b gives b, a. The cost grows with the square of the list, so it suits short lists.
QStringList PeppolStatus::supportedIds() const
{
    QStringList ids;
    for (const auto& d : supportedDocuments)
        if (!ids.contains(d.id))
            ids << d.id;
    return ids;
}

// Matches the lower-case spelling only, as no status is case-folded on the way in.
bool PeppolStatus::isActive() const { return effectiveStatus() == u"active"; }

// The managed flag is enough by itself, so a registration can be active and external at once.
bool PeppolStatus::isExternal() const { return managedByBrevalund || effectiveStatus() == u"external"; }

// Needs both the identity record and a live status. The answer's own status comes first, so
// "deleted" there gives false even when the identity says "active". A "pending" or "error"
// registration still counts.
bool PeppolStatus::hasIdentity() const
{
    if (!identity)
        return false;
    const QString s = effectiveStatus();
    return s != u"none" && s != u"deleted";
}

namespace {

template <typename V>
PeppolApiLog readPeppolApiLog(const V& json)
{
    return json::readRecord("PeppolApiLog", [&] {
        // Not kept: "id".
        PeppolApiLog l;
        // Brings "get" and "GET" to one spelling, so callers can compare the method directly.
        l.method = textForm(json, "method", QStringLiteral("GET")).toUpper();
        l.uri = textForm(json, "uri");
        // Status and duration stay optional, which keeps a value that was not reported apart from
        // a real 0.
        l.status = idOrNone(json, "status");
        l.durationMs = idOrNone(json, "duration_ms");
        l.error = textFormOrNone(json, "error");
        l.createdAt = dateOrNull_(at(json, "created_at"));
        return l;
    });
}

} // namespace

PeppolApiLog PeppolApiLog::fromJson(const Json& json) { return readPeppolApiLog(json); }
PeppolApiLog PeppolApiLog::fromJson(const JsonView& json) { return readPeppolApiLog(json); }

namespace {

template <typename V>
PeppolLookupResult readPeppolLookupResult(const V& json)
{
    return json::readRecord("PeppolLookupResult", [&] {
        PeppolLookupResult r;
        r.identifier = textFormOrNone(json, "identifier");
        r.registered = bool_(at(json, "registered"));
        r.accessPoint = nestedOrNone<PeppolAccessPoint>(json, "access_point");
        r.documentTypes = stringList_(at(json, "document_types"));
        r.source = textFormOrNone(json, "source");
        r.checkedAt = dateOrNull_(at(json, "checked_at"));
        r.stale = bool_(at(json, "stale"));
        return r;
    });
}

} // namespace

PeppolLookupResult PeppolLookupResult::fromJson(const Json& json) { return readPeppolLookupResult(json); }
PeppolLookupResult PeppolLookupResult::fromJson(const JsonView& json) { return readPeppolLookupResult(json); }

// Example: "a::b##c::d" is first cut to "a::b" and then gives "b".
QString peppolDocumentShortLabel(const QString& identifier)
{
    QString kept = identifier;
    // This cut has to come first. The part after "##" may hold "::" too, and the example would
    // otherwise give "d".
    if (const qsizetype cut = kept.indexOf(QStringLiteral("##")); cut > 0)
        kept = kept.left(cut);
    // The second test looks at the first "::", so an identifier that begins with it, such as
    // "::a::b", is kept whole.
    if (const qsizetype last = kept.lastIndexOf(QStringLiteral("::")); last > 0 && kept.indexOf(QStringLiteral("::")) > 0)
        kept = kept.mid(last + 2);
    // "a::##x" is cut to "a::" and then to nothing, so the full identifier comes back, with its
    // "##x".
    return kept.isEmpty() ? identifier : kept;
}

namespace {

template <typename V>
PeppolCheckItem readPeppolCheckItem(const V& json)
{
    return json::readRecord("PeppolCheckItem", [&] {
        // Not kept: "checked_at", "error" (their readers cannot fail).
        PeppolCheckItem i;
        i.id = int_(at(json, "id"));
        // Keeps three states, unlike the plain flag in PeppolLookupResult: callers must not take
        // none for "not registered".
        i.registered = strictBoolOrNone(json, "registered");
        return i;
    });
}

} // namespace

PeppolCheckItem PeppolCheckItem::fromJson(const Json& json) { return readPeppolCheckItem(json); }
PeppolCheckItem PeppolCheckItem::fromJson(const JsonView& json) { return readPeppolCheckItem(json); }

namespace {

template <typename V>
PeppolCheckAllResult readPeppolCheckAllResult(const V& json)
{
    return json::readRecord("PeppolCheckAllResult", [&] {
        // Not kept: "skipped".
        PeppolCheckAllResult r;
        r.checked = int_(at(json, "checked"));
        r.registered = int_(at(json, "registered"));
        const auto errors = at(json, "errors");
        // Accepts either a list of errors or a plain count: a list of three entries gives 3, and
        // the number 3 gives the same.
        r.errors = errors && errors->is_array() ? static_cast<std::int64_t>(errors->size()) : int_(errors);
        r.remaining = int_(at(json, "remaining"));
        // This is the one list here whose wrong kind fails the whole read, so the counters above
        // are lost with it.
        r.results = skippingList<PeppolCheckItem>(json, "results");
        return r;
    });
}

} // namespace

PeppolCheckAllResult PeppolCheckAllResult::fromJson(const Json& json) { return readPeppolCheckAllResult(json); }
PeppolCheckAllResult PeppolCheckAllResult::fromJson(const JsonView& json) { return readPeppolCheckAllResult(json); }

} // namespace kv
