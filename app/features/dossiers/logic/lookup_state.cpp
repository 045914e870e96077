/*
 * Sends the lookup requests, keeps their answers in process-wide tables and turns typed text, hits
 * and verdicts into what a field displays. The capability and legal form caches fetch through the
 * request functions at the top and key their entries by the country in capitals. Resolving a legal
 * form reads the cached list without fetching, so a payload built from a bare code depends on a
 * list having been loaded or put first. The tables are plain statics without a lock, so their
 * callers must share one thread. The remaining rules return new values, except the VAT field
 * state, which remembers the last check between calls.
 */
#include "features/dossiers/logic/lookup_state.h"

#include <QHash>
#include <memory>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/lookups.h"
#include "util/async.h"
#include "util/vat_number.h"

namespace kv {

using namespace Qt::StringLiterals;

// ---- service calls ----------------------------------------------------------------------
namespace lookup {

// The strings are taken by value because the coroutine may outlive the caller's arguments, while
// `api` is a bare pointer that must stay alive until the answer arrives.
QCoro::Task<LookupCapabilities> capabilities(ApiClient* api, QString country, QString token)
{
    ApiClientCompanies& calls = api->companies();
    co_return co_await calls.lookupCapabilities(country, DossierToken{token});
}

QCoro::Task<CompanyLookupResult> search(ApiClient* api, QString q, QString token, QString country)
{
    ApiClientLookups& calls = api->lookups();
    co_return co_await calls.lookupSearch(q, DossierToken{token}, country);
}

QCoro::Task<CompanySheet> company(ApiClient* api, QString number, QString token, QString country)
{
    ApiClientLookups& calls = api->lookups();
    co_return co_await calls.lookupCompany(number, DossierToken{token}, country);
}

QCoro::Task<VatCheckResult> vat(ApiClient* api, QString number, QString token, QString country)
{
    ApiClientLookups& calls = api->lookups();
    co_return co_await calls.lookupVat(number, DossierToken{token}, country);
}

// Either number may be absent; both are handed on as they are, and nothing here requires one of
// them.
QCoro::Task<QuickVerifyResult> quickVerify(ApiClient* api, QString token, QString country,
                                           std::optional<QString> enterpriseNumber, std::optional<QString> vatNumber)
{
    ApiClientLookups& calls = api->lookups();
    co_return co_await calls.lookupQuickVerify(DossierToken{token}, country, enterpriseNumber, vatNumber);
}

QCoro::Task<std::vector<CityHit>> cities(ApiClient* api, QString q, QString token, QString country)
{
    ApiClientLookups& calls = api->lookups();
    co_return co_await calls.lookupCities(q, DossierToken{token}, country);
}

// The country comes before the query here, while `cities` takes the query first. All of them are
// QString, so a swapped pair still compiles.
QCoro::Task<std::vector<StreetHit>> streets(ApiClient* api, QString token, QString country, QString q, QString zipcode)
{
    ApiClientLookups& calls = api->lookups();
    co_return co_await calls.lookupStreets(DossierToken{token}, country, q, zipcode);
}

QCoro::Task<std::vector<NaceCode>> nace(ApiClient* api, QString token, QString country, int limit, QString q)
{
    ApiClientCompanies& calls = api->companies();
    co_return co_await calls.naceCodes(DossierToken{token}, country, limit, q);
}

QCoro::Task<std::vector<LegalForm>> legalForms(ApiClient* api, QString token, QString country)
{
    ApiClientCompanies& calls = api->companies();
    co_return co_await calls.legalForms(DossierToken{token}, country);
}

} // namespace lookup

// ---- caches -----------------------------------------------------------------------------
namespace {

// One country's request, shared by the caller that sends it and those who wait for it. An empty
// `result` means that it is still running. Waiters hold the shared pointer, so the gate outlives
// its removal from the table.
struct PendingCapabilities {
    std::optional<LookupCapabilities> result;
    std::shared_ptr<Gate> done = std::make_shared<Gate>();
};

QHash<QString, std::shared_ptr<PendingCapabilities>>& capabilityEntries()
{
    static QHash<QString, std::shared_ptr<PendingCapabilities>> entries;
    return entries;
}

QHash<QString, std::vector<LegalForm>>& legalFormEntries()
{
    static QHash<QString, std::vector<LegalForm>> entries;
    return entries;
}

} // namespace

// The first caller for a country sends the request and later ones take its result or wait at its
// gate. Errors are not passed on: callers get the fallback instead.
QCoro::Task<LookupCapabilities> LookupCapabilityCache::of(ApiClient* api, QString country, QString token)
{
    const QString cc = country.toUpper();
    auto& entries = capabilityEntries();
    // A missing key yields a null pointer, which sends this caller on to make the request itself.
    if (auto existing = entries.value(cc)) {
        if (existing->result)
            co_return LookupCapabilities(*existing->result);
        // Bounded only as a safety net: the request itself has the client's time-outs.
        co_await existing->done->wait(std::chrono::minutes(5));
        // The wait can end by its time limit with no result set, and then this caller alone
        // answers the fallback; the entry stays for the request that is still running.
        co_return existing->result ? LookupCapabilities(*existing->result) : LookupCapabilities::fallback(cc);
    }
    auto entry = std::make_shared<PendingCapabilities>();
    // The entry must be in the table before the first suspension below, or a second caller
    // arriving meanwhile would send its own request.
    entries.insert(cc, entry);
    LookupCapabilities caps;
    bool failed = false;
    try {
        caps = co_await lookup::capabilities(api, cc, token);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        caps = LookupCapabilities::fallback(cc);
        // The table is looked up again because it may have changed during the request. After a
        // `clear()` another caller may have inserted a newer entry for the same country, and
        // comparing pointers keeps that one from being removed.
        if (capabilityEntries().value(cc) == entry)
            capabilityEntries().remove(cc);
    }
    // The result is set before the gate opens, since woken waiters read it at once. After a
    // failure they receive the fallback too, although the entry has left the table.
    entry->result = caps;
    entry->done->open();
    co_return caps;
}

// A request under way keeps its entry through its own pointer and still answers its waiters, but
// does not put it back in the table.
void LookupCapabilityCache::clear() { capabilityEntries().clear(); }

// Calls that overlap are not merged as capabilities are: each sends a request and the last answer
// stays. A failure reaches the caller as an exception and stores nothing.
QCoro::Task<std::vector<LegalForm>> LegalFormCache::load(ApiClient* api, QString country, QString token)
{
    const QString cc = country.toUpper();
    // The test is on the key, so an empty list from the service also counts as loaded and is not
    // asked for again.
    if (legalFormEntries().contains(cc))
        co_return std::vector<LegalForm>(legalFormEntries().value(cc));
    std::vector<LegalForm> forms = lookup::commonFirst(co_await lookup::legalForms(api, token, cc));
    legalFormEntries().insert(cc, forms);
    co_return forms;
}

// Looks in the cached list without loading it, so a country not yet loaded gives none, as does an
// empty code.
std::optional<LegalForm> LegalFormCache::resolve(const QString& country, const std::optional<QString>& code)
{
    if (!code || code->isEmpty())
        return std::nullopt;
    const std::vector<LegalForm> forms = legalFormEntries().value(country.toUpper());
    for (const LegalForm& f : forms)
        if (f.code.compare(*code, Qt::CaseInsensitive) == 0)
            return f;
    // Abbreviations get a second pass so that an exact code further down the list wins over an
    // abbreviation nearer the top.
    for (const LegalForm& f : forms)
        if (f.abbreviation && f.abbreviation->compare(*code, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

void LegalFormCache::put(const QString& country, std::vector<LegalForm> forms)
{
    legalFormEntries().insert(country.toUpper(), lookup::commonFirst(std::move(forms)));
}

void LegalFormCache::clear() { legalFormEntries().clear(); }

// Country "be" and code "62010" give "BE:62010". Only the country is put in capitals; the code
// must be spelled the same when storing and reading.
QString NaceLabelCache::key(const QString& country, const QString& code) { return country.toUpper() + u':' + code; }

// Hands out the table itself, so labels are added and read through this reference.
QHash<QString, QString>& NaceLabelCache::map()
{
    static QHash<QString, QString> labels;
    return labels;
}

namespace lookup {

// ---- legal forms ------------------------------------------------------------------------
std::vector<LegalForm> commonFirst(std::vector<LegalForm> forms)
{
    // The partition is stable: common forms move to the front, and both groups keep the order they
    // came in.
    std::stable_partition(forms.begin(), forms.end(), [](const LegalForm& f) { return f.isCommon; });
    return forms;
}

// A short name "SRL" with the label "Société" gives "SRL · Société"; an empty label, or one equal
// to the short name, leaves "SRL".
QString legalFormDisplay(const LegalForm& form, const QString& lang)
{
    const QString shortName = form.short_(lang);
    const QString label = form.localizedLabel(lang);
    if (!label.isEmpty() && label != shortName)
        return shortName + u" · "_s + label;
    return shortName;
}

std::vector<LegalForm> filterLegalForms(const std::vector<LegalForm>& forms, const QString& text,
                                        const std::optional<LegalForm>& selected, const QString& lang)
{
    const QString q = text.trimmed().toLower();
    if (q.isEmpty())
        return forms;
    // When the field still shows the chosen form, its text is not a query. Searching for "SRL ·
    // Société" as a whole would hide the other forms, so the full list is returned.
    if (selected && legalFormDisplay(*selected, lang) == text)
        return forms;
    std::vector<LegalForm> out;
    for (const LegalForm& f : forms) {
        // The plain label is searched beside the localized one, so a form is also found by a name
        // that is not in the current language.
        if (f.code.toLower().contains(q) || (f.abbreviation && f.abbreviation->toLower().contains(q))
            || f.localizedLabel(lang).toLower().contains(q) || f.label.toLower().contains(q))
            out.push_back(f);
    }
    return out;
}

// The caller trims the text first. The display must match exactly, the short name in any case, and
// the first match in list order wins.
std::optional<LegalForm> legalFormForText(const std::vector<LegalForm>& forms, const QString& trimmed,
                                          const QString& lang)
{
    for (const LegalForm& f : forms)
        if (legalFormDisplay(f, lang) == trimmed || f.short_(lang).toUpper() == trimmed.toUpper())
            return f;
    return std::nullopt;
}

// Decides which label and code to send, in this order: the given form, a cached form found by the
// code, the unchanged original pair, then the typed text itself. An empty code without a form
// sends neither.
LegalFormPayload legalFormPayload(const QString& country, std::optional<LegalForm> form,
                                  const std::optional<QString>& code, const std::optional<QString>& originalCode,
                                  const std::optional<QString>& originalLabel, const QString& lang)
{
    if (!form)
        form = LegalFormCache::resolve(country, code);
    if (form)
        return {form->short_(lang), form->code};
    if (!code || code->isEmpty())
        return {};
    // The original code is compared, or the original label when there was no code. If the value is
    // unchanged, both originals go back as they were, even when the form is not in the cached
    // list.
    const std::optional<QString>& stored = originalCode ? originalCode : originalLabel;
    if (stored && *code == *stored)
        return {originalLabel, originalCode};
    bool digits = true;
    for (const QChar c : *code)
        digits = digits && c.isDigit();
    // Text of digits alone, such as "610", goes out as a code beside the original label; anything
    // else, such as "SRL", becomes the label with no code.
    if (digits)
        return {originalLabel, *code};
    return {*code, std::nullopt};
}

// ---- NACE codes -------------------------------------------------------------------------
QString naceDisplay(const QString& code, const QString& label)
{
    return label.isEmpty() ? code : code + u" · "_s + label;
}

// The first activity added becomes "MAIN" and later ones "SECO". The label is taken in `lang` now
// and is not translated again when the language changes.
std::optional<std::vector<CompanyNace>> naceAdd(const std::vector<CompanyNace>& values, const NaceCode& code,
                                                const QString& lang)
{
    bool hasMain = false;
    for (const CompanyNace& v : values) {
        if (v.code == code.code)
            return std::nullopt;
        hasMain = hasMain || v.classification == u"MAIN";
    }
    std::vector<CompanyNace> out = values;
    CompanyNace added;
    added.code = code.code;
    added.classification = hasMain ? u"SECO"_s : u"MAIN"_s;
    added.label = code.localizedLabel(lang);
    out.push_back(added);
    return out;
}

// `code` must be among the values: the old main is lowered whether or not a match is found, and
// without one no main would remain.
std::vector<CompanyNace> naceSetMain(const std::vector<CompanyNace>& values, const QString& code)
{
    std::vector<CompanyNace> out = values;
    for (CompanyNace& v : out) {
        if (v.code == code)
            v.classification = u"MAIN"_s;
        else if (v.classification == u"MAIN")
            v.classification = u"SECO"_s;
    }
    return out;
}

std::vector<CompanyNace> naceRemove(const std::vector<CompanyNace>& values, const QString& code)
{
    std::vector<CompanyNace> out;
    bool hasMain = false;
    for (const CompanyNace& v : values) {
        if (v.code == code)
            continue;
        hasMain = hasMain || v.classification == u"MAIN";
        out.push_back(v);
    }
    // Removing the main activity promotes the first one left, so a list that is not empty keeps a
    // main. Removing a secondary one changes no classification.
    if (!out.empty() && !hasMain)
        out.front().classification = u"MAIN"_s;
    return out;
}

// The value's own label comes first, then one cached during the run; the result is empty when
// neither exists.
QString naceLabelOf(const CompanyNace& value, const QString& country)
{
    if (value.label && !value.label->isEmpty())
        return *value.label;
    return NaceLabelCache::map().value(NaceLabelCache::key(country, value.code));
}

// ---- company search ---------------------------------------------------------------------
namespace {

// Reduces "BE 0123.456.789" to "0123456789" so that differently punctuated numbers compare equal.
// Only ASCII digits count.
QString digitsOf(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out.append(c);
    return out;
}

bool filled(const std::optional<QString>& s) { return s && !s->isEmpty(); }

} // namespace

LogoMap logosOf(const std::vector<Company>& dossiers)
{
    LogoMap out;
    for (const Company& c : dossiers) {
        // The icon is preferred; an empty icon address falls through to the logo just as a missing
        // one does.
        const std::optional<QString> address = filled(c.iconUrl) ? c.iconUrl : c.logoUrl;
        if (!filled(address))
            continue;
        for (const auto& number : {c.enterpriseNumber, c.vatNumber}) {
            if (!number)
                continue;
            const QString digits = digitsOf(*number);
            // Numbers of seven digits or fewer are left out, because `linkedLogo` also matches by
            // ending and a short number would match unrelated companies.
            if (digits.size() <= 7)
                continue;
            // A number already listed keeps its place but takes the address of the later dossier,
            // so each number appears once.
            auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == digits; });
            if (it != out.end())
                it->second = *address;
            else
                out.emplace_back(digits, *address);
        }
    }
    return out;
}

// Tries the enterprise number completely, then the VAT number. For each, an exact match anywhere
// in the list goes before a match by ending, which joins "0123456789" to "123456789" when one side
// lacks the leading zero.
std::optional<QString> linkedLogo(const LogoMap& logos, const CompanyLookupHit& hit)
{
    if (logos.empty())
        return std::nullopt;
    for (const auto& number : {hit.enterpriseNumber, hit.vatNumber}) {
        if (!number)
            continue;
        const QString digits = digitsOf(*number);
        if (digits.size() <= 7)
            continue;
        for (const auto& [key, address] : logos)
            if (key == digits)
                return address;
        for (const auto& [key, address] : logos)
            if (key.endsWith(digits) || digits.endsWith(key))
                return address;
    }
    return std::nullopt;
}

// Builds a line such as "BE0123456789 · 1000 Bruxelles". The enterprise number stands in when
// there is no VAT number, and empty parts leave no stray separator.
QString hitSubtitle(const CompanyLookupHit& hit)
{
    const QString number = filled(hit.vatNumber)          ? *hit.vatNumber
                           : filled(hit.enterpriseNumber) ? *hit.enterpriseNumber
                                                          : QString();
    QStringList place;
    if (filled(hit.postalCode))
        place << *hit.postalCode;
    if (filled(hit.city))
        place << *hit.city;
    QStringList parts;
    if (!number.isEmpty())
        parts << number;
    if (!place.isEmpty())
        parts << place.join(u' ');
    return parts.join(u" · "_s);
}

QString hitStatusText(const CompanyLookupHit& hit)
{
    if (!filled(hit.status))
        return {};
    if (hit.isActive())
        return Strings::of(u"sheet.status.active"_s);
    // "ST" must be the whole status, while "stop" may be anywhere in it, both in any case. Other
    // statuses are shown as received.
    if (hit.status->toUpper() == u"ST" || hit.status->toLower().contains(u"stop"_s))
        return Strings::of(u"sheet.status.stopped"_s);
    return *hit.status;
}

// Skips hits without an identifier, those that already carry both answers, and those checked or
// being checked. The list order decides which eight are taken.
std::vector<CompanyLookupHit> verifyCandidates(const std::vector<CompanyLookupHit>& hits,
                                               const QHash<QString, QuickVerifyResult>& verdicts,
                                               const QSet<QString>& verifying)
{
    std::vector<CompanyLookupHit> out;
    for (const CompanyLookupHit& h : hits) {
        const QString id = h.identifier();
        if (id.isEmpty() || (h.peppolRegistered && h.viesValid) || verdicts.contains(id) || verifying.contains(id))
            continue;
        out.push_back(h);
        if (out.size() == 8)
            break;
    }
    return out;
}

VerdictMarks verdictMarks(const CompanyLookupHit& hit, const std::optional<QuickVerifyResult>& v, bool pending)
{
    VerdictMarks m;
    // The verdict is merged field by field: an answer it lacks is filled from the hit, so a
    // partial verdict does not erase what the search returned.
    const std::optional<bool> peppol = v && v->peppolRegistered ? v->peppolRegistered : hit.peppolRegistered;
    const std::optional<bool> vies = v && v->viesValid ? v->viesValid : hit.viesValid;
    const bool active = v && v->registryActive ? *v->registryActive
                        : hit.registryActive   ? *hit.registryActive
                                               : hit.isActive();
    if (!peppol && !vies && !pending)
        return m;
    m.any = true;
    m.peppolShown = peppol.has_value() || pending;
    m.peppol = peppol.value_or(false);
    // The mark pulses while a check is pending and neither source has answered about Peppol.
    m.pulsing = pending && !hit.peppolRegistered && !(v && v->peppolRegistered);
    if (vies == true) {
        m.euShown = true;
        m.euValid = true;
        m.euTooltipKey = u"lookup.vies_eligible"_s;
    } else if (vies == false && active) {
        // A negative VIES answer is shown for active companies alone; `euValid` stays false and
        // the tooltip tells the two cases apart. An unknown answer shows no EU mark.
        m.euShown = true;
        m.euTooltipKey = u"lookup.vies_franchise"_s;
    }
    // Computed again because the branches above may show nothing: an inactive company with a
    // negative VIES answer, no Peppol answer and no pending check ends with no mark.
    m.any = m.peppolShown || m.euShown;
    return m;
}

Message companyMessage(const std::optional<QString>& error, bool notConfigured, const std::optional<QString>& info,
                       bool noResults, const QString& text)
{
    if (error)
        return {*error, Tone::error};
    if (notConfigured)
        return {Strings::of(u"lookup.not_configured"_s), Tone::muted};
    if (info)
        return {*info, Tone::success};
    // One typed character is too little to report that nothing was found, so the message waits for
    // two after trimming.
    if (noResults && text.trimmed().size() >= 2)
        return {Strings::of(u"lookup.no_results"_s), Tone::muted};
    return {};
}

// ---- VAT number field -------------------------------------------------------------------
bool VatFieldState::recompute(const QString& text, const QString& country)
{
    const QString normalized = VatNumbers::normalize(text, country);
    const std::optional<bool> v = VatNumbers::validate(normalized);
    // While a check is held, the text may have moved to another number with the same format
    // verdict, so an unchanged verdict ends the work early only without a check.
    if (v == m_valid && !m_check)
        return false;
    m_valid = v;
    // `m_verified` is compared with the normalized text, so `setChecked` must receive the number
    // in normalized form or the next change drops the result.
    if (m_check && m_verified != normalized)
        m_check.reset();
    return true;
}

// An error hides the service's check, and the check hides the format verdict. The error stays
// until `setError` replaces it, since `recompute` leaves it alone.
Message VatFieldState::status() const
{
    if (m_error)
        return {*m_error, Tone::error};
    if (m_check) {
        QString text = Strings::of(m_check->valid ? u"vat.verified_valid"_s : u"vat.verified_invalid"_s);
        // The company name is added to either outcome; the service's message appears only for an
        // invalid number without a name.
        if (m_check->name && !m_check->name->isEmpty())
            text += u" · "_s + *m_check->name;
        else if (!m_check->valid && m_check->message && !m_check->message->isEmpty())
            text += u" · "_s + *m_check->message;
        return {text, m_check->valid ? Tone::success : Tone::error};
    }
    // Compared with false on purpose: an unset verdict is not an error and shows nothing.
    if (m_valid == false)
        return {Strings::of(u"vat.invalid_format"_s), Tone::error};
    return {};
}

QString countryLabel(const QString& code)
{
    const QString key = u"country."_s + code;
    const QString text = Strings::of(key);
    // A text equal to its key is taken as a missing translation, which leaves the bare code.
    return text == key ? code : code + u" · "_s + text;
}

} // namespace lookup
} // namespace kv
