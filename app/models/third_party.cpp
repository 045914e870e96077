/*
 * Reads third parties and the answers about their balance, categories and activity from JSON, and
 * derives a few facts from them, such as the lookup identifier and a default language. The reader
 * templates serve both trees and views through small overload pairs. The least direct path is the
 * retention data: it may sit flat on the party, in the party's own "retainment" object or in an
 * object outside the party, which is then lent to the party's reader. Status words are normalised
 * while reading, and the later checks compare against those exact words.
 */
#include "models/third_party.h"

#include <cmath>
#include <limits>

namespace kv {

using namespace json;

namespace {

// Set or not set, the service's flag reading; none keeps "never tested" apart from false.
template <typename P>
std::optional<bool> flagOrNone(const P& v)
{
    // The presence test has to stay ahead of bool_, whose plain bool result could not express a
    // missing flag.
    if (!v)
        return std::nullopt;
    return bool_(v);
}

// The retention answer sits either flat on the party or in its "retainment" object;
// the flat key wins when it holds a value. `nested` is that object as the party's reader
// was handed it (absent, or of any kind).
template <typename V, typename P>
P retainmentValue(const V& json, const P& nested, std::string_view flatKey, std::string_view nestedKey)
{
    // The choice is made afresh for each key, so one party can mix sources: with a flat
    // "retainment_status" and a percentage only in the nested object, each is taken from where it
    // stands.
    if (const auto flat = at(json, flatKey))
        return flat;
    // P() is a null pointer for a tree and an empty view for a view, the same "nothing there" that
    // the field readers get from a failed lookup.
    if (!nested || !nested->is_object())
        return P();
    return at(*nested, nestedKey);
}

// These overload pairs hide how a tree and a view hand out numbers. They do not check the kind
// themselves; categoryCount tests it before each call.
std::uint64_t unsignedOf(const Json& v) { return v.get<std::uint64_t>(); }
std::uint64_t unsignedOf(const JsonView& v) { return v.uint64(); }
std::int64_t signedOf(const Json& v) { return v.get<std::int64_t>(); }
std::int64_t signedOf(const JsonView& v) { return v.int64(); }
double doubleOf(const Json& v) { return v.get<double>(); }
double doubleOf(const JsonView& v) { return v.number(); }

// A category count: 0 when absent, a number cut to its integer part, any other kind fails.
template <typename V>
std::int64_t categoryCount(const V& json, std::string_view key)
{
    const auto v = at(json, key);
    if (!v)
        return 0;
    // Unsigned comes first so that a value too large for int64 is caught here. Such a value is
    // held at 9223372036854775807; a bare cast would turn it negative.
    if (v->is_number_unsigned()) {
        const auto u = unsignedOf(*v);
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return signedOf(*v);
    if (v->is_number_float()) {
        // Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3.
        const double d = std::trunc(doubleOf(*v));
        // The bounds are 2^63 and -2^63, both exact as doubles. The upper test is >= because int64
        // ends one below 2^63, while -2^63 itself still fits. Casting a double outside this range
        // is undefined behaviour, so NaN, infinities and oversized values read as 0, unlike
        // oversized unsigned values, which are held at the maximum.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return 0;
        return static_cast<std::int64_t>(d);
    }
    // No return follows, so this relies on fail() not coming back.
    fail(key, "a number");
}

// The two-letter language of a locale ("nl_BE" -> "nl"), when it is one the
// application speaks.
std::optional<QString> two(const std::optional<QString>& locale)
{
    if (!locale || locale->isEmpty())
        return std::nullopt;
    // Starting at the full length means a locale without a separator is taken whole: "fr" stays
    // "fr", and "FR-be" is cut at index 2 and lowered to "fr".
    qsizetype cut = locale->size();
    for (qsizetype i = 0; i < locale->size(); ++i) {
        if (locale->at(i) == u'-' || locale->at(i) == u'_') {
            cut = i;
            break;
        }
    }
    const QString language = locale->left(cut).toLower();
    // The whole part before the separator must match, so "eng_GB" yields "eng" and therefore none.
    // A further language has to be added here to be recognised.
    if (language == u"fr" || language == u"nl" || language == u"en" || language == u"de")
        return language;
    return std::nullopt;
}

} // namespace

// ---- readers -------------------------------------------------------------------

namespace third_party {

namespace {

template <typename P>
std::optional<QString> retainmentStatusOf(const P& v)
{
    const auto text = strOrNull_(v);
    if (!text)
        return std::nullopt;
    // Folds the spellings into one word: "no_obligation", "noObligation" and "NO_OBLIGATION" all
    // become "noobligation", which is then mapped to a fixed camel-case form. The extra QString is
    // needed because remove() edits in place and `text` is const.
    const QString word = QString(*text).remove(u'_').toLower();
    if (word == u"obligation")
        return QStringLiteral("obligation");
    if (word == u"noobligation")
        return QStringLiteral("noObligation");
    if (word == u"notindomain")
        return QStringLiteral("notInDomain");
    // An unrecognised word gives none, the same as no status at all, so a new status needs its own
    // branch above.
    return std::nullopt;
}

template <typename P>
QString activityStatusOf(const P& v)
{
    const auto text = strOrNull_(v);
    if (!text)
        return QStringLiteral("unknown");
    // The result is one of exactly three lower-case words: "Active" gives "active", and a missing
    // or unfamiliar status gives "unknown". isActivityUnknown relies on this lower case.
    const QString word = text->toLower();
    if (word == u"active" || word == u"inactive")
        return word;
    return QStringLiteral("unknown");
}

} // namespace

// These overloads take what at() returns, a pointer or a view, so a reader can pass a lookup
// straight in without testing it first.
std::optional<QString> retainmentStatus_(const Json* v) { return retainmentStatusOf(v); }
std::optional<QString> retainmentStatus_(const JsonView& v) { return retainmentStatusOf(v); }
QString activityStatus_(const Json* v) { return activityStatusOf(v); }
QString activityStatus_(const JsonView& v) { return activityStatusOf(v); }

} // namespace third_party

// ---- ThirdParty ----------------------------------------------------------------

namespace {

// The party read from `json`, lent `outer` as its "retainment" object when it has neither a
// flat retention status nor a retention object of its own.
template <typename V, typename P>
ThirdParty readThirdPartyLent(const V& json, const P& outer)
{
    return json::readRecord("ThirdParty", [&] {
        // Declared as P and not const because it may be switched to the lent object just below.
        P nested = at(json, "retainment");
        // A "retainment" of the wrong kind still counts as the party's own: if it is a string,
        // `outer` is not lent, and retainmentValue then finds only flat keys.
        if (!nested && !at(json, "retainment_status") && outer && outer->is_object())
            nested = outer;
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
        // When `outer` was lent there was no flat status, so the status comes from the lent
        // object. The four fields below still prefer their flat keys, even over lent values.
        t.retainmentStatus = third_party::retainmentStatus_(retainmentValue(json, nested, "retainment_status", "status"));
        t.retainmentFiscalPct = intOrNull_(retainmentValue(json, nested, "retainment_fiscal_pct", "fiscal_pct"));
        t.retainmentSocialPct = intOrNull_(retainmentValue(json, nested, "retainment_social_pct", "social_pct"));
        t.retainmentExpiresAt = dateOrNull_(retainmentValue(json, nested, "retainment_expires_at", "expires_at"));
        t.retainmentCheckedAt = dateOrNull_(retainmentValue(json, nested, "retainment_checked_at", "checked_at"));
        return t;
    });
}

// The party under "third_party", lent `outer` as above; none when there is no party object.
template <typename V, typename P>
std::optional<ThirdParty> thirdPartyWithRetainment(const V& object, const P& outer)
{
    const auto inner = at(object, "third_party");
    if (!inner || !inner->is_object())
        return std::nullopt;
    return readThirdPartyLent(*inner, outer);
}

} // namespace

// Lends the "retainment" that stands beside "third_party" in the same object. A party holding just
// a name, next to a retainment with a status, comes back with that status filled in.
std::optional<ThirdParty> third_party::thirdPartyWithRetainment_(const Json& object)
{
    return thirdPartyWithRetainment(object, at(object, "retainment"));
}

// Nothing is lent here. The cast is needed because a bare nullptr would make P std::nullptr_t,
// which cannot hold the pointer that at() returns.
ThirdParty ThirdParty::fromJson(const Json& json) { return readThirdPartyLent(json, static_cast<const Json*>(nullptr)); }
ThirdParty ThirdParty::fromJson(const JsonView& json) { return readThirdPartyLent(json, JsonView()); }

bool ThirdParty::isBelgian() const
{
    // The reader fills in "BE" when no country is sent, so a party read without one counts as
    // Belgian whatever its VAT number says.
    if (country.toUpper() == u"BE")
        return true;
    QString vat;
    // Drops spaces, dots and hyphens before the prefix test, so "b.e. 0123" becomes "be0123" and
    // matches once upper-cased. Without a VAT number the text stays empty and the answer is false.
    for (QChar c : vatNumber.value_or(QString()))
        if (!c.isSpace() && c != u'.' && c != u'-')
            vat += c;
    return vat.toUpper().startsWith(u"BE");
}

// Tests for the two known words and not for "unknown", so an empty or unexpected status on a
// record filled in by other means also counts as unknown.
bool ThirdParty::isActivityUnknown() const { return activityStatus != u"inactive" && activityStatus != u"active"; }

std::optional<QString> ThirdParty::lookupIdentifier() const
{
    // The enterprise number has priority. The isEmpty() test matters because an optional can hold
    // empty text: an empty enterprise number with VAT number "BE0123" returns "BE0123".
    if (enterpriseNumber && !enterpriseNumber->isEmpty())
        return enterpriseNumber;
    if (vatNumber && !vatNumber->isEmpty())
        return vatNumber;
    return std::nullopt;
}

// ---- ThirdPartyBalance and categories -----------------------------------------

namespace {

template <typename V>
ThirdPartyBalance readThirdPartyBalance(const V& json)
{
    return json::readRecord("ThirdPartyBalance", [&] {
        ThirdPartyBalance b;
        b.thirdPartyId = int_(at(json, "third_party_id"));
        b.outstanding = num_(at(json, "outstanding"));
        b.openItems = int_(at(json, "open_items"));
        return b;
    });
}

} // namespace

ThirdPartyBalance ThirdPartyBalance::fromJson(const Json& json) { return readThirdPartyBalance(json); }
ThirdPartyBalance ThirdPartyBalance::fromJson(const JsonView& json) { return readThirdPartyBalance(json); }

namespace {

// Gives the root value the type that at() returns, so that both arms of the conditional in
// readCategories agree.
const Json* categoryHandleOf(const Json& value) { return &value; }
JsonView categoryHandleOf(const JsonView& value) { return value; }

template <typename V>
std::vector<ThirdPartyCategory> readCategories(const V& value)
{
    return json::readRecord("ThirdPartyCategory", [&] {
        std::vector<ThirdPartyCategory> out;
        // Accepts the list bare or wrapped: an object is searched for "data", and any other value
        // is taken as the list itself.
        const auto list = value.is_object() ? at(value, "data") : categoryHandleOf(value);
        // Nothing to read means no categories and is no failure; a value that is there but is not
        // a list does fail.
        if (absent(list))
            return out;
        if (!list->is_array())
            fail("data", "a list");
        out.reserve(list->size());
        for (const auto& e : *list) {
            // One element of another kind fails the whole answer, so callers never get a partly
            // read list.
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

} // namespace

std::vector<ThirdPartyCategory> ThirdPartyCategory::listFromJson(const Json& value) { return readCategories(value); }
std::vector<ThirdPartyCategory> ThirdPartyCategory::listFromJson(const JsonView& value)
{
    return readCategories(value);
}

// ---- activity ------------------------------------------------------------------

namespace {

template <typename V>
ThirdPartyActivitySummary readThirdPartyActivitySummary(const V& json)
{
    return json::readRecord("ThirdPartyActivitySummary", [&] {
        ThirdPartyActivitySummary s;
        s.activityCheckedAt = dateOrNull_(at(json, "activity_checked_at"));
        s.activityChangedAt = dateOrNull_(at(json, "activity_changed_at"));
        s.inactiveSince = dateOrNull_(at(json, "inactive_since"));
        s.registryStatusLabel = strOrNull_(at(json, "registry_status_label"));
        // Three states, as in ThirdParty: none means no result was sent, which must not be shown
        // as an invalid number.
        s.viesValid = flagOrNone(at(json, "vies_valid"));
        return s;
    });
}

} // namespace

ThirdPartyActivitySummary ThirdPartyActivitySummary::fromJson(const Json& json) { return readThirdPartyActivitySummary(json); }
ThirdPartyActivitySummary ThirdPartyActivitySummary::fromJson(const JsonView& json) { return readThirdPartyActivitySummary(json); }

namespace {

template <typename V>
ThirdPartyStatusCheck readThirdPartyStatusCheck(const V& json)
{
    return json::readRecord("ThirdPartyStatusCheck", [&] {
        ThirdPartyStatusCheck c;
        c.checkedAt = dateOrNull_(at(json, "checked_at"));
        c.source = strOrNull_(at(json, "source")).value_or(QStringLiteral("auto"));
        // Normalised to one of the three known words, whereas previous_status goes through
        // strOrNull_ alone and is not mapped, so the two fields need not share a spelling.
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

} // namespace

ThirdPartyStatusCheck ThirdPartyStatusCheck::fromJson(const Json& json) { return readThirdPartyStatusCheck(json); }
ThirdPartyStatusCheck ThirdPartyStatusCheck::fromJson(const JsonView& json) { return readThirdPartyStatusCheck(json); }

namespace {

template <typename V>
ThirdPartyActivityHistory readThirdPartyActivityHistory(const V& json)
{
    return json::readRecord("ThirdPartyActivityHistory", [&] {
        ThirdPartyActivityHistory h;
        // This is the short activity summary, not a full ThirdParty, and it may be none.
        h.thirdParty = nestedOrNone<ThirdPartyActivitySummary>(json, "third_party");
        h.data = skippingList<ThirdPartyStatusCheck>(json, "data");
        h.documentsAfterCessation = int_(at(json, "documents_after_cessation"));
        return h;
    });
}

} // namespace

ThirdPartyActivityHistory ThirdPartyActivityHistory::fromJson(const Json& json) { return readThirdPartyActivityHistory(json); }
ThirdPartyActivityHistory ThirdPartyActivityHistory::fromJson(const JsonView& json) { return readThirdPartyActivityHistory(json); }

namespace {

template <typename V>
ThirdPartyActivityCheckResult readThirdPartyActivityCheckResult(const V& json)
{
    return json::readRecord("ThirdPartyActivityCheckResult", [&] {
        ThirdPartyActivityCheckResult r;
        // The retention answer may come beside the party or inside "result"; the party's
        // reader is lent whichever there is.
        auto retention = at(json, "retainment");
        // "result" is consulted only when nothing stands beside the party. A top-level
        // "retainment" of any kind therefore wins, even one that is not an object and so cannot be
        // lent.
        if (const auto result = at(json, "result"); !retention && result && result->is_object())
            retention = at(*result, "retainment");
        // `retention` may still be empty here, in which case the party is read from its own keys
        // alone. Without a party object the result holds none.
        r.thirdParty = thirdPartyWithRetainment(json, retention);
        return r;
    });
}

} // namespace

ThirdPartyActivityCheckResult ThirdPartyActivityCheckResult::fromJson(const Json& json) { return readThirdPartyActivityCheckResult(json); }
ThirdPartyActivityCheckResult ThirdPartyActivityCheckResult::fromJson(const JsonView& json) { return readThirdPartyActivityCheckResult(json); }

// ---- ThirdPartyDefaults --------------------------------------------------------

std::optional<QString> ThirdPartyDefaults::language(const Company* company, const CurrentUser* user)
{
    // A user whose locale gives no supported language does not end the search: user "es_ES" and
    // company "nl_BE" give "nl". Either pointer may be null, and with both null the answer is
    // none.
    if (user)
        if (auto language = two(user->locale))
            return language;
    if (company)
        return two(company->locale);
    return std::nullopt;
}

} // namespace kv
