/*
 * Carries a third party's data between its record, the values edited in the sheet, the dock's
 * draft and the save payload, and keeps the state of the party's outside checks beside them.
 * Values start in fromParty, from a record or a new party's defaults; applyDraft then lays a draft
 * over them, so whatever it refuses falls back on what was loaded. payload reads the result and
 * trims or packs the texts on the way out. The text fields share one map whose keys the
 * constructor fixes, while the check state stands apart and merges each answer by its own rules.
 */
#include "features/third_parties/logic/third_party_form.h"

#include <QRegularExpression>

#include "l10n/strings.h"
#include "util/iban.h"
#include "util/party_kind.h"
#include "util/vat_number.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace third_party_form {

QStringList listedCountries()
{
    return {u"BE"_s, u"FR"_s, u"NL"_s, u"DE"_s, u"LU"_s, u"IT"_s, u"ES"_s,
            u"PT"_s, u"AT"_s, u"IE"_s, u"GB"_s, u"CH"_s, u"US"_s};
}
QStringList listedLanguages() { return {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s}; }
QStringList listedCurrencies() { return {u"EUR"_s, u"USD"_s, u"GBP"_s, u"CHF"_s}; }
QStringList listedVatStatuses() { return {u"subject"_s, u"not_subject"_s, u"exempt"_s, u"intra_eu"_s, u"non_eu"_s}; }
QStringList listedForm28150Types() { return {u"none"_s, u"commissions"_s, u"fees"_s, u"benefits"_s}; }

// With the thirteen listed countries, a current "SE" gives fourteen entries with SE last, while
// "BE" or an empty value gives the thirteen alone. The comparison is exact, so "be" would be added
// as an entry of its own.
QStringList offered(const QStringList& listed, const QString& current)
{
    QStringList out = listed;
    if (!current.isEmpty() && !listed.contains(current))
        out << current;
    return out;
}

} // namespace third_party_form

namespace {

using namespace third_party_form;

QString orEmpty(const std::optional<QString>& v) { return v.value_or(QString()); }

// The loaded item of `id`, else the record's own object, so a code or account the lists do not
// hold is still shown by name and saved unchanged.
template <typename Item>
std::optional<Item> pick(std::optional<std::int64_t> id, const std::optional<Item>& own,
                         const std::vector<Item>& loaded)
{
    // The id decides: without one there is no object either, whatever the record carries.
    if (!id)
        return std::nullopt;
    for (const Item& item : loaded)
        if (item.id == *id)
            return item;
    // This may be none as well. The id then stands without an object, and it is still the id that
    // draftData and payload write.
    return own;
}

// A missing value, a null and a value of another type all come out as none, so applyDraft treats a
// wrongly typed entry like an absent one.
std::optional<QString> textOrNone(const Json* v)
{
    return v && v->is_string() ? std::optional(json::textOf(v)) : std::nullopt;
}

} // namespace

AccountChart defaultAccountsFor(const AccountChart& chart, const QString& kind)
{
    // Only "supplier" selects class 6; every other kind falls to class 7.
    return chart.ofClasses(kind == u"supplier" ? u"6" : u"7");
}

QString thirdPartyFieldText(const ThirdParty& p, const QString& key)
{
    // Maps each form key to the record member that holds it, built once on first use. Code, name
    // and payment days are not optional texts and are answered by the tests below. A key added to
    // kTextKeys needs a row here or a test below, otherwise fromParty loads it as empty text.
    static const std::map<QString, std::optional<QString> ThirdParty::*> optionalTexts = {
        {u"contact_name"_s, &ThirdParty::contactName},
        {u"category"_s, &ThirdParty::category},
        {u"enterprise_number"_s, &ThirdParty::enterpriseNumber},
        {u"address"_s, &ThirdParty::address},
        {u"house_number"_s, &ThirdParty::houseNumber},
        {u"box"_s, &ThirdParty::box},
        {u"address_line_2"_s, &ThirdParty::addressLine2},
        {u"postal_code"_s, &ThirdParty::postalCode},
        {u"city"_s, &ThirdParty::city},
        {u"phone"_s, &ThirdParty::phone},
        {u"fax"_s, &ThirdParty::fax},
        {u"email"_s, &ThirdParty::email},
        {u"website"_s, &ThirdParty::website},
        {u"vat_number"_s, &ThirdParty::vatNumber},
        {u"profession_281_50"_s, &ThirdParty::profession28150},
        {u"iban"_s, &ThirdParty::iban},
        {u"bic"_s, &ThirdParty::bic},
        {u"bank_account"_s, &ThirdParty::bankAccount},
        {u"notes"_s, &ThirdParty::notes},
    };
    if (key == u"code")
        return p.code;
    if (key == u"name")
        return p.name;
    // The days are edited as text: 30 becomes "30" here and payload parses it back to the number
    // 30. No term gives an empty text, not "0".
    if (key == u"payment_terms_days")
        return p.paymentTermsDays ? QString::number(*p.paymentTermsDays) : QString();
    const auto found = optionalTexts.find(key);
    return found == optionalTexts.end() ? QString() : orEmpty(p.*(found->second));
}

ThirdPartyFormValues::ThirdPartyFormValues()
{
    // Every key is present from the start, because setText and applyDraft accept only keys the map
    // already holds.
    for (const char* key : kTextKeys)
        texts[QString::fromLatin1(key)] = QString();
}

QString ThirdPartyFormValues::text(const QString& key) const
{
    const auto found = texts.find(key);
    return found == texts.end() ? QString() : found->second;
}

void ThirdPartyFormValues::setText(const QString& key, const QString& value)
{
    // An unknown key is dropped without notice, so a mistyped one changes nothing and adds no
    // field to the map.
    if (texts.contains(key))
        texts[key] = value;
}

std::optional<QString> ThirdPartyFormValues::trimmed(const QString& key) const
{
    const QString t = text(key).trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

ThirdPartyFormValues ThirdPartyFormValues::fromParty(const ThirdParty* party, const std::vector<VatCode>& vatCodes,
                                                     const std::vector<Account>& accounts, bool kindByHand)
{
    // Without a party these defaults are the whole answer: the empty texts of the constructor and
    // the initial choices declared in the struct.
    ThirdPartyFormValues v;
    if (!party)
        return v;
    for (const char* key : kTextKeys)
        v.texts[QString::fromLatin1(key)] = thirdPartyFieldText(*party, QString::fromLatin1(key));
    // A country, currency, VAT status or 281.50 type outside the lists stays as stored: the
    // select offers it as one more entry, and saving sends it back unchanged.
    v.country = party->country.isEmpty() ? u"BE"_s : party->country;
    // Language is stricter than the choices around it: a stored one outside the four listed loads
    // as none, and a save then sends null.
    v.language = party->language && listedLanguages().contains(*party->language) ? party->language : std::nullopt;
    v.currency = party->currency.isEmpty() ? u"EUR"_s : party->currency;
    v.vatStatus = party->vatStatus.isEmpty() ? u"subject"_s : party->vatStatus;
    v.form28150 = party->form28150Type && !party->form28150Type->isEmpty() ? *party->form28150Type : u"none"_s;
    v.naturalPerson = party->isNaturalPerson;
    // The guess can only turn the mark on. A record already marked as a natural person is never
    // guessed again, and with kindByHand an unmarked one stays a business.
    if (!party->isNaturalPerson && !kindByHand)
        v.naturalPerson =
            guessPartyKind(party->enterpriseNumber, party->name, party->vatNumber).kind == PartyKind::person;
    // A record may carry only the embedded object, so its id is used when the plain one is
    // missing. The id has to be settled before pick, which returns nothing without it.
    v.defaultVatCodeId = party->defaultVatCodeId
                             ? party->defaultVatCodeId
                             : (party->defaultVatCode ? std::optional(party->defaultVatCode->id) : std::nullopt);
    v.defaultVatCode = pick(v.defaultVatCodeId, party->defaultVatCode, vatCodes);
    v.defaultAccountId = party->defaultAccountId
                             ? party->defaultAccountId
                             : (party->defaultAccount ? std::optional(party->defaultAccount->id) : std::nullopt);
    v.defaultAccount = pick(v.defaultAccountId, party->defaultAccount, accounts);
    v.legalFormCode = party->legalFormCode;
    v.naceCode = party->naceCode && !party->naceCode->isEmpty() ? party->naceCode : std::nullopt;
    return v;
}

Json ThirdPartyFormValues::draftData(std::optional<std::int64_t> partyId, const QString& kind) const
{
    Json fields = Json::object();
    // Texts are stored as typed, not trimmed or packed, so a restored sheet shows exactly what was
    // left in it. Cleaning waits for payload.
    for (const char* key : kTextKeys)
        fields[key] = text(QString::fromLatin1(key)).toStdString();
    Json data = Json::object();
    // applyDraft reads neither this id nor the type below; it lays the rest over whichever values
    // it is called on.
    data["third_party_id"] = partyId ? Json(*partyId) : Json(nullptr);
    data["type"] = kind.toStdString();
    data["fields"] = std::move(fields);
    data["country"] = country.toStdString();
    data["language"] = language ? Json(language->toStdString()) : Json(nullptr);
    data["currency"] = currency.toStdString();
    data["vat_status"] = vatStatus.toStdString();
    // The draft's key is form_281_50 while the payload's is form_281_50_type. applyDraft looks for
    // this one, so the two names must not be mixed.
    data["form_281_50"] = form28150.toStdString();
    data["natural_person"] = naturalPerson;
    data["default_vat_code_id"] = defaultVatCodeId ? Json(*defaultVatCodeId) : Json(nullptr);
    data["default_account_id"] = defaultAccountId ? Json(*defaultAccountId) : Json(nullptr);
    // A legal form or activity chosen before the sheet went to the dock comes back with it, so
    // the country it was chosen for and the code never part.
    data["legal_form_code"] = legalFormCode ? Json(legalFormCode->toStdString()) : Json(nullptr);
    data["nace_code"] = naceCode ? Json(naceCode->toStdString()) : Json(nullptr);
    return data;
}

void ThirdPartyFormValues::applyDraft(const Json& data, const std::vector<VatCode>& vatCodes,
                                      const std::vector<Account>& accounts)
{
    if (const Json* fields = json::at(data, "fields"); fields && fields->is_object())
        for (const auto& [key, value] : fields->items()) {
            // Keys the form does not know are skipped, and a null empties its field. A field the
            // draft leaves out keeps the loaded text.
            const QString k = QString::fromStdString(key);
            if (texts.contains(k))
                texts[k] = value.is_null() ? QString() : json::textOf(value);
        }
    // Any country text that is not empty is taken, so an unlisted one survives the dock. Language,
    // currency and VAT status must be in their lists; for a stored currency "SEK" the draft's
    // value is refused, but the "SEK" that fromParty loaded stays in place.
    if (const auto c = textOrNone(json::at(data, "country")); c && !c->isEmpty())
        country = *c;
    if (const auto l = textOrNone(json::at(data, "language")); l && listedLanguages().contains(*l))
        language = l;
    if (const auto c = textOrNone(json::at(data, "currency")); c && listedCurrencies().contains(*c))
        currency = *c;
    if (const auto s = textOrNone(json::at(data, "vat_status")); s && listedVatStatuses().contains(*s))
        vatStatus = *s;
    if (const auto t = textOrNone(json::at(data, "form_281_50")))
        form28150 = *t;
    // A draft of an older version says nothing of them: the record's stay.
    const auto code = [&](const char* key, std::optional<QString>& value) {
        if (!data.is_object() || !data.contains(key))
            return;
        const Json& held = data.at(key);
        // draftData writes null for no code, so null clears the value. An empty string or another
        // type leaves it alone.
        if (held.is_null())
            value.reset();
        else if (held.is_string() && !held.get<std::string>().empty())
            value = QString::fromStdString(held.get<std::string>());
    };
    code("legal_form_code", legalFormCode);
    code("nace_code", naceCode);
    const Json* person = json::at(data, "natural_person");
    naturalPerson = person && person->is_boolean() && person->get<bool>();
    // Id and object are set together and only from a loaded item, so they cannot disagree. An id
    // the list lacks leaves both as they were.
    if (const Json* id = json::at(data, "default_vat_code_id"); id && id->is_number_integer())
        for (const VatCode& code : vatCodes)
            if (code.id == id->get<std::int64_t>()) {
                defaultVatCodeId = code.id;
                defaultVatCode = code;
            }
    if (const Json* id = json::at(data, "default_account_id"); id && id->is_number_integer())
        for (const Account& account : accounts)
            if (account.id == id->get<std::int64_t>()) {
                defaultAccountId = account.id;
                defaultAccount = account;
            }
}

Json ThirdPartyFormValues::payload(const QString& kind, bool isNew) const
{
    // Blank text goes out as null, never as an empty string: "  Ghent " is sent as "Ghent" and "
    // " as null.
    const auto orNull = [this](const char* key) -> Json {
        const auto t = trimmed(QString::fromLatin1(key));
        return t ? Json(t->toStdString()) : Json(nullptr);
    };
    // Bank numbers are read by machines: no blanks, upper case.
    const auto packed = [this](const char* key) -> Json {
        // Blanks inside the text go too, which trimming would leave: "abcd be 22" becomes
        // "ABCDBE22".
        QString t = text(QString::fromLatin1(key));
        t.remove(QRegularExpression(u"\\s"_s));
        return t.isEmpty() ? Json(nullptr) : Json(t.toUpper().toStdString());
    };
    Json p = Json::object();
    p["type"] = kind.toStdString();
    // Only a new party leaves the key out. An existing party whose code was emptied sends it as
    // null.
    if (!(isNew && !trimmed(u"code"_s)))
        p["code"] = orNull("code");
    p["name"] = orNull("name");
    p["contact_name"] = orNull("contact_name");
    p["category"] = orNull("category");
    p["language"] = language ? Json(language->toStdString()) : Json(nullptr);
    p["country"] = country.toStdString();
    p["currency"] = currency.toStdString();
    p["enterprise_number"] = orNull("enterprise_number");
    // Tested for empty here because fromParty copies the legal form as stored; an empty activity
    // code was already turned into none on loading.
    p["legal_form_code"] =
        legalFormCode && !legalFormCode->isEmpty() ? Json(legalFormCode->toStdString()) : Json(nullptr);
    p["nace_code"] = naceCode ? Json(naceCode->toStdString()) : Json(nullptr);
    for (const char* key : {"address", "house_number", "box", "address_line_2", "postal_code", "city", "phone", "fax",
                            "email", "website"})
        p[key] = orNull(key);
    p["vat_status"] = vatStatus.toStdString();
    const auto vat = trimmed(u"vat_number"_s);
    p["vat_number"] = vat ? Json(VatNumbers::normalize(*vat, country).toStdString()) : Json(nullptr);
    // "none" is the form's own word for no type. fromParty makes it from a missing or empty value,
    // and here it turns back into null.
    p["form_281_50_type"] = form28150 == u"none" ? Json(nullptr) : Json(form28150.toStdString());
    p["profession_281_50"] = orNull("profession_281_50");
    p["is_natural_person"] = naturalPerson;
    const QString account = iban::compact(text(u"iban"_s)); // nor the dashes or dots some write
    p["iban"] = account.isEmpty() ? Json(nullptr) : Json(account.toStdString());
    p["bic"] = packed("bic");
    p["bank_account"] = orNull("bank_account");
    // The whole text must be a number: " 30 " sends 30, while "30 days", "30.5" and an empty field
    // send null.
    bool whole = false;
    const qlonglong days = text(u"payment_terms_days"_s).trimmed().toLongLong(&whole);
    p["payment_terms_days"] = whole ? Json(static_cast<std::int64_t>(days)) : Json(nullptr);
    p["default_vat_code_id"] = defaultVatCodeId ? Json(*defaultVatCodeId) : Json(nullptr);
    p["default_account_id"] = defaultAccountId ? Json(*defaultAccountId) : Json(nullptr);
    p["notes"] = orNull("notes");
    return p;
}

QString thirdPartyDockId(const DossierToken& companyToken, std::optional<std::int64_t> partyId, const QString& kind)
{
    // For dossier token T, party 42 gives "third_party:T:42" and a new supplier
    // "third_party:T:new-supplier". The "new-" prefix keeps unsaved sheets apart from the numeric
    // ids.
    return u"third_party:"_s + companyToken.text() + u':' + (partyId ? QString::number(*partyId) : u"new-"_s + kind);
}

QString thirdPartyDockTitle(bool isNew, const QString& kind, const QString& name)
{
    // The kind matters only for a new party, and any kind but "supplier" takes the customer title.
    const QString key = !isNew                ? u"dock.title_third_party_edit"_s
                        : kind == u"supplier" ? u"dock.title_third_party_supplier"_s
                                              : u"dock.title_third_party_customer"_s;
    return Strings::of(key, {{u"name"_s, name.trimmed()}});
}

bool showsRetainment(const QString& countryPack, const QString& partyCountry, const QString& vatNumberText)
{
    if (countryPack.toUpper() != u"BE")
        return false;
    if (partyCountry.toUpper() == u"BE")
        return true;
    // Reached when the country is not Belgium: with country "FR", "be 0123.456" packs to
    // "be0123456" and still shows the row. The comparisons ignore case.
    QString packed = vatNumberText;
    packed.remove(QRegularExpression(u"[\\s.\\-]"_s));
    return packed.toUpper().startsWith(u"BE");
}

// ---- checks -----------------------------------------------------------------------------------

ThirdPartyCheckState ThirdPartyCheckState::of(const ThirdParty* party)
{
    ThirdPartyCheckState s;
    if (!party)
        return s;
    s.viesValid = party->viesValid;
    s.viesName = party->viesName;
    s.viesCheckedAt = party->viesCheckedAt;
    s.peppolRegistered = party->peppolRegistered;
    s.peppolIdentifier = party->peppolIdentifier;
    s.peppolCheckedAt = party->peppolCheckedAt;
    s.activityStatus = party->activityStatus;
    s.activityCheckedAt = party->activityCheckedAt;
    s.inactiveSince = party->inactiveSince;
    s.registryStatusLabel = party->registryStatusLabel;
    s.applyRetainment(party);
    return s;
}

void ThirdPartyCheckState::applyRetainment(const ThirdParty* party)
{
    // The five values are replaced as one set, and a null party clears them all, so a status never
    // stands beside the percentages of an earlier answer.
    retainmentStatus = party ? party->retainmentStatus : std::nullopt;
    retainmentFiscalPct = party ? party->retainmentFiscalPct : std::nullopt;
    retainmentSocialPct = party ? party->retainmentSocialPct : std::nullopt;
    retainmentExpiresAt = party ? party->retainmentExpiresAt : std::nullopt;
    retainmentCheckedAt = party ? party->retainmentCheckedAt : std::nullopt;
}

void ThirdPartyCheckState::mergeCheck(const ThirdParty& answer, const QDateTime& now)
{
    // Must run before viesUnavailable is worked out below, which reads the merged verdict.
    takeViesAndRetainment(answer);
    // The register's values are taken whole, even when absent, so an old inactive date does not
    // outlive an answer that has none.
    activityStatus = answer.activityStatus;
    activityCheckedAt = answer.activityCheckedAt ? answer.activityCheckedAt : std::optional(now);
    inactiveSince = answer.inactiveSince;
    registryStatusLabel = answer.registryStatusLabel;
    // Peppol values are taken one by one and only when present, so an answer silent about Peppol
    // keeps the earlier result.
    if (answer.peppolRegistered)
        peppolRegistered = answer.peppolRegistered;
    if (answer.peppolIdentifier)
        peppolIdentifier = answer.peppolIdentifier;
    if (answer.peppolCheckedAt)
        peppolCheckedAt = answer.peppolCheckedAt;
    // This tests whether a verdict is held, not whether it is positive: a refusal (false) counts
    // as an answer. The flag rises only when this answer has no VIES check time and no verdict is
    // known from before either.
    viesUnavailable = !answer.viesCheckedAt && !viesValid;
    ++revision;
}

void ThirdPartyCheckState::mergeActivityChecked(const ThirdParty& party) { takeViesAndRetainment(party); }

void ThirdPartyCheckState::takeViesAndRetainment(const ThirdParty& party)
{
    if (party.viesValid)
        viesValid = party.viesValid;
    if (party.viesName)
        viesName = party.viesName;
    if (party.viesCheckedAt)
        viesCheckedAt = party.viesCheckedAt;
    // A status or a check time marks a real retention answer. All five values are then replaced,
    // including those it leaves empty; without either mark the earlier ones stay.
    if (party.retainmentStatus || party.retainmentCheckedAt)
        applyRetainment(&party);
}

} // namespace kv
