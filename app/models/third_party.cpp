#include "models/third_party.h"

#include <cmath>
#include <limits>

namespace kv {

using namespace json;

namespace {

// Set or not set, the service's flag reading; none keeps "never tested" apart from false.
std::optional<bool> flagOrNone(const Json* v)
{
    if (!v)
        return std::nullopt;
    return bool_(v);
}

// The retention answer sits either flat on the party or in its "retainment" object;
// the flat key wins when it holds a value.
const Json* retainmentValue(const Json& json, std::string_view flatKey, std::string_view nestedKey)
{
    if (const Json* flat = at(json, flatKey))
        return flat;
    const Json* nested = at(json, "retainment");
    if (!nested || !nested->is_object())
        return nullptr;
    return at(*nested, nestedKey);
}

// A category count: 0 when absent, a number cut to its integer part, any other kind fails.
std::int64_t categoryCount(const Json& json, std::string_view key)
{
    const Json* v = at(json, key);
    if (!v)
        return 0;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = std::trunc(v->get<double>());
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return 0;
        return static_cast<std::int64_t>(d);
    }
    fail(key, "a number");
}

// The two-letter language of a locale ("nl_BE" -> "nl"), when it is one the
// application speaks.
std::optional<QString> two(const std::optional<QString>& locale)
{
    if (!locale || locale->isEmpty())
        return std::nullopt;
    qsizetype cut = locale->size();
    for (qsizetype i = 0; i < locale->size(); ++i) {
        if (locale->at(i) == u'-' || locale->at(i) == u'_') {
            cut = i;
            break;
        }
    }
    const QString language = locale->left(cut).toLower();
    if (language == u"fr" || language == u"nl" || language == u"en" || language == u"de")
        return language;
    return std::nullopt;
}

} // namespace

// ---- readers -------------------------------------------------------------------

namespace third_party {

std::optional<QString> retainmentStatus_(const Json* v)
{
    const auto text = strOrNull_(v);
    if (!text)
        return std::nullopt;
    const QString word = QString(*text).remove(u'_').toLower();
    if (word == u"obligation")
        return QStringLiteral("obligation");
    if (word == u"noobligation")
        return QStringLiteral("noObligation");
    if (word == u"notindomain")
        return QStringLiteral("notInDomain");
    return std::nullopt;
}

QString activityStatus_(const Json* v)
{
    const auto text = strOrNull_(v);
    if (!text)
        return QStringLiteral("unknown");
    const QString word = text->toLower();
    if (word == u"active" || word == u"inactive")
        return word;
    return QStringLiteral("unknown");
}

std::optional<ThirdParty> thirdPartyWithRetainment_(const Json& object)
{
    const Json* inner = at(object, "third_party");
    if (!inner || !inner->is_object())
        return std::nullopt;
    Json party = *inner;
    const Json* outer = at(object, "retainment");
    if (!at(party, "retainment_status") && !at(party, "retainment") && outer && outer->is_object())
        party["retainment"] = *outer;
    return ThirdParty::fromJson(party);
}

} // namespace third_party

// ---- ThirdParty ----------------------------------------------------------------

ThirdParty ThirdParty::fromJson(const Json& json)
{
    return json::readRecord("ThirdParty", [&] {
        ThirdParty t;
        t.id = int_(at(json, "id"));
        t.type = textOr(json, "type");
        t.code = textOr(json, "code");
        t.name = textOr(json, "name");
        t.vatNumber = textOrNone(json, "vat_number");
        t.country = textOr(json, "country", QStringLiteral("BE"));
        t.iban = textOrNone(json, "iban");
        t.bic = textOrNone(json, "bic");
        t.email = textOrNone(json, "email");
        t.address = textOrNone(json, "address");
        t.addressLine2 = textOrNone(json, "address_line_2");
        t.postalCode = textOrNone(json, "postal_code");
        t.city = textOrNone(json, "city");
        t.contactName = textOrNone(json, "contact_name");
        t.language = textOrNone(json, "language");
        t.category = textOrNone(json, "category");
        t.currency = textOr(json, "currency", QStringLiteral("EUR"));
        t.vatStatus = textOr(json, "vat_status", QStringLiteral("subject"));
        t.phone = textOrNone(json, "phone");
        t.fax = textOrNone(json, "fax");
        t.website = textOrNone(json, "website");
        t.bankAccount = textOrNone(json, "bank_account");
        t.paymentTermsDays = idOrNone(json, "payment_terms_days");
        t.form28150Type = textOrNone(json, "form_281_50_type");
        t.profession28150 = textOrNone(json, "profession_281_50");
        t.isNaturalPerson = bool_(at(json, "is_natural_person"));
        t.notes = textOrNone(json, "notes");
        t.defaultVatCodeId = idOrNone(json, "default_vat_code_id");
        t.defaultAccountId = idOrNone(json, "default_account_id");
        t.defaultVatCode = nestedOrNone<VatCode>(json, "default_vat_code");
        t.defaultAccount = nestedOrNone<Account>(json, "default_account");
        t.viesValid = flagOrNone(at(json, "vies_valid"));
        t.viesCheckedAt = lenientDate(json, "vies_checked_at");
        t.viesName = textOrNone(json, "vies_name");
        t.peppolIdentifier = textFormOrNone(json, "peppol_identifier");
        t.peppolRegistered = flagOrNone(at(json, "peppol_registered"));
        t.peppolCheckedAt = lenientDate(json, "peppol_checked_at");
        t.enterpriseNumber = strOrNull_(at(json, "enterprise_number"));
        t.legalFormCode = strOrNull_(at(json, "legal_form_code"));
        t.houseNumber = strOrNull_(at(json, "house_number"));
        t.box = strOrNull_(at(json, "box"));
        t.naceCode = strOrNull_(at(json, "nace_code"));
        t.companySheetAt = dateOrNull_(at(json, "company_sheet_at"));
        t.pendingSync = bool_(at(json, "pending_sync"));
        t.activityStatus = third_party::activityStatus_(at(json, "activity_status"));
        t.activityCheckedAt = dateOrNull_(at(json, "activity_checked_at"));
        t.activityChangedAt = dateOrNull_(at(json, "activity_changed_at"));
        t.inactiveSince = dateOrNull_(at(json, "inactive_since"));
        t.registryStatusLabel = strOrNull_(at(json, "registry_status_label"));
        t.retainmentStatus = third_party::retainmentStatus_(retainmentValue(json, "retainment_status", "status"));
        t.retainmentFiscalPct = intOrNull_(retainmentValue(json, "retainment_fiscal_pct", "fiscal_pct"));
        t.retainmentSocialPct = intOrNull_(retainmentValue(json, "retainment_social_pct", "social_pct"));
        t.retainmentExpiresAt = dateOrNull_(retainmentValue(json, "retainment_expires_at", "expires_at"));
        t.retainmentCheckedAt = dateOrNull_(retainmentValue(json, "retainment_checked_at", "checked_at"));
        return t;
    });
}

bool ThirdParty::isBelgian() const
{
    if (country.toUpper() == u"BE")
        return true;
    QString vat;
    for (QChar c : vatNumber.value_or(QString()))
        if (!c.isSpace() && c != u'.' && c != u'-')
            vat += c;
    return vat.toUpper().startsWith(u"BE");
}

bool ThirdParty::isActivityUnknown() const { return activityStatus != u"inactive" && activityStatus != u"active"; }

std::optional<QString> ThirdParty::lookupIdentifier() const
{
    if (enterpriseNumber && !enterpriseNumber->isEmpty())
        return enterpriseNumber;
    if (vatNumber && !vatNumber->isEmpty())
        return vatNumber;
    return std::nullopt;
}

// ---- ThirdPartyBalance and categories -----------------------------------------

ThirdPartyBalance ThirdPartyBalance::fromJson(const Json& json)
{
    return json::readRecord("ThirdPartyBalance", [&] {
        ThirdPartyBalance b;
        b.thirdPartyId = int_(at(json, "third_party_id"));
        b.outstanding = num_(at(json, "outstanding"));
        b.openItems = int_(at(json, "open_items"));
        return b;
    });
}

std::vector<ThirdPartyCategory> ThirdPartyCategory::listFromJson(const Json& value)
{
    return json::readRecord("ThirdPartyCategory", [&] {
        std::vector<ThirdPartyCategory> out;
        const Json* list = value.is_object() ? at(value, "data") : &value;
        if (absent(list))
            return out;
        if (!list->is_array())
            fail("data", "a list");
        out.reserve(list->size());
        for (const Json& e : *list) {
            if (!e.is_object())
                fail("data", "a list of objects");
            ThirdPartyCategory c;
            // A category without a name reads as the empty name, not the word "null".
            c.name = textForm(e, "name");
            c.customers = categoryCount(e, "customers");
            c.suppliers = categoryCount(e, "suppliers");
            out.push_back(c);
        }
        return out;
    });
}

// ---- activity ------------------------------------------------------------------

ThirdPartyActivitySummary ThirdPartyActivitySummary::fromJson(const Json& json)
{
    return json::readRecord("ThirdPartyActivitySummary", [&] {
        ThirdPartyActivitySummary s;
        s.activityCheckedAt = dateOrNull_(at(json, "activity_checked_at"));
        s.activityChangedAt = dateOrNull_(at(json, "activity_changed_at"));
        s.inactiveSince = dateOrNull_(at(json, "inactive_since"));
        s.registryStatusLabel = strOrNull_(at(json, "registry_status_label"));
        s.viesValid = flagOrNone(at(json, "vies_valid"));
        return s;
    });
}

ThirdPartyStatusCheck ThirdPartyStatusCheck::fromJson(const Json& json)
{
    return json::readRecord("ThirdPartyStatusCheck", [&] {
        ThirdPartyStatusCheck c;
        c.checkedAt = dateOrNull_(at(json, "checked_at"));
        c.source = strOrNull_(at(json, "source")).value_or(QStringLiteral("auto"));
        c.status = third_party::activityStatus_(at(json, "status"));
        c.previousStatus = strOrNull_(at(json, "previous_status"));
        c.changed = bool_(at(json, "changed"));
        c.vatValid = flagOrNone(at(json, "vat_valid"));
        c.vatName = strOrNull_(at(json, "vat_name"));
        c.registryCode = strOrNull_(at(json, "registry_code"));
        c.registryLabel = strOrNull_(at(json, "registry_label"));
        c.error = strOrNull_(at(json, "error"));
        return c;
    });
}

ThirdPartyActivityHistory ThirdPartyActivityHistory::fromJson(const Json& json)
{
    return json::readRecord("ThirdPartyActivityHistory", [&] {
        ThirdPartyActivityHistory h;
        h.thirdParty = nestedOrNone<ThirdPartyActivitySummary>(json, "third_party");
        h.data = skippingList<ThirdPartyStatusCheck>(json, "data");
        h.documentsAfterCessation = int_(at(json, "documents_after_cessation"));
        return h;
    });
}

ThirdPartyActivityCheckResult ThirdPartyActivityCheckResult::fromJson(const Json& json)
{
    return json::readRecord("ThirdPartyActivityCheckResult", [&] {
        ThirdPartyActivityCheckResult r;
        const Json result = mapOrNull_(at(json, "result")).value_or(Json::object());
        const Json* retention = at(json, "retainment");
        if (!retention)
            retention = at(result, "retainment");
        if (!retention) {
            r.thirdParty = third_party::thirdPartyWithRetainment_(json);
            return r;
        }
        // The retention answer may come beside the party or inside "result"; hand it to
        // the party's reader in the one place it looks.
        Json answer = json.is_object() ? json : Json::object();
        answer["retainment"] = *retention;
        r.thirdParty = third_party::thirdPartyWithRetainment_(answer);
        return r;
    });
}

// ---- ThirdPartyDefaults --------------------------------------------------------

std::optional<QString> ThirdPartyDefaults::language(const Company* company, const CurrentUser* user)
{
    if (user)
        if (auto language = two(user->locale))
            return language;
    if (company)
        return two(company->locale);
    return std::nullopt;
}

} // namespace kv
