/*
 * Holds the editable state of one import review and turns it into request bodies and dock data.
 * The constructor fills the fields from the extraction, looks for a matching third party and
 * builds the lines from both; then it either lays a saved draft over the result or takes the
 * snapshot that dockDirty() compares with. Direction, third party and lines depend on each other,
 * so changes to the first two are passed on to m_lines. collect() feeds both validationBody() and
 * draftBody(), while applyDraft() reads back the keys dockData() writes, so the two must stay in
 * step.
 */
#include "features/imports/logic/import_review_state.h"

#include <QRegularExpression>

#include <algorithm>

#include "util/iban.h"
#include "util/third_party_matcher.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::json;

namespace importreview {

// Keeps ASCII letters and digits only, upper-cased, so that numbers typed in different ways
// compare equal: "be 0123.456.789" becomes "BE0123456789". No text gives an empty string.
QString normalizeVat(const std::optional<QString>& text)
{
    QString out;
    if (!text)
        return out;
    for (const QChar c : *text)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(c.toUpper());
    return out;
}

std::optional<QString> guessCountry(const std::optional<QString>& vatNumber)
{
    // A digit must follow the two letters directly, so text such as "VAT123" gives no guess. Greek
    // VAT numbers start with EL while the country code is GR, hence the swap below.
    static const QRegularExpression prefix(u"^([A-Z]{2})[0-9]"_s);
    const auto match = prefix.match(normalizeVat(vatNumber));
    if (!match.hasMatch())
        return std::nullopt;
    const QString code = match.captured(1);
    return code == u"EL" ? u"GR"_s : code;
}

PostalPlace splitAddress(const std::optional<QString>& address)
{
    // Looks only at the end of the address, after a comma, a line break or the very start. "Rue
    // Haute 1, B-1000 Bruxelles" gives "1000" and "Bruxelles"; the "B-" is matched but dropped.
    // When the text ends in anything else, such as a country after the city, both parts stay
    // empty.
    static const QRegularExpression place(u"(?:^|[,\\n]\\s*)([A-Z]{1,2}-?)?(\\d{4,5})\\s+([^\\d,\\n]{2,})\\s*$"_s);
    const QString text = address ? address->trimmed() : QString();
    const auto match = place.match(text);
    if (!match.hasMatch())
        return {};
    return {match.captured(2), match.captured(3).trimmed()};
}

QString thirdPartyLabel(const ThirdParty& party)
{
    if (party.vatNumber && !party.vatNumber->isEmpty())
        return party.name + u" · "_s + *party.vatNumber;
    return party.name;
}

// The type is part of the key, so two candidates of different types that share an id stay apart in
// `dismissed`.
QString candidateKey(const DuplicateCandidate& candidate)
{
    return candidate.type + u':' + QString::number(candidate.id);
}

QStringList countryChoices(const QString& current)
{
    static const QStringList fixed{u"BE"_s, u"FR"_s, u"NL"_s, u"DE"_s, u"LU"_s, u"IT"_s, u"ES"_s,
                                   u"PT"_s, u"AT"_s, u"IE"_s, u"GB"_s, u"CH"_s, u"US"_s};
    if (current.isEmpty() || fixed.contains(current))
        return fixed;
    // A code outside the fixed list goes in front, so the present value can still be shown and
    // kept.
    return QStringList{current} + fixed;
}

std::optional<DuplicateCandidate> bestDuplicate(const std::vector<DuplicateCandidate>& candidates)
{
    std::optional<DuplicateCandidate> best;
    // The comparison is strict, so among equal scores the first candidate wins.
    for (const auto& candidate : candidates)
        if (!best || candidate.score > best->score)
            best = candidate;
    return best;
}

std::optional<double> confidenceFraction(const std::optional<JsonNumber>& confidence)
{
    if (!confidence)
        return std::nullopt;
    double value = confidence->toDouble();
    // Accepts both scales: 0.85 stays as it is and 85 becomes 0.85. Exactly 1 counts as full
    // confidence, not as one percent, and 250 ends at 1 through the clamp.
    if (value > 1.0)
        value /= 100.0;
    return std::clamp(value, 0.0, 1.0);
}

std::optional<Account> accountFor(const std::vector<Account>& accounts, const QString& suggestion)
{
    const QString wanted = suggestion.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const auto& account : accounts)
        if (account.number == wanted)
            return account;
    // Tried only after the whole list gave no exact match, so a close number earlier in the list
    // cannot win over the right one. The prefix works both ways: "6120" finds "612000", and
    // "612000" finds "612". Accounts without a number are left out because every text starts with
    // an empty one.
    for (const auto& account : accounts)
        if (!account.number.isEmpty() && (account.number.startsWith(wanted) || wanted.startsWith(account.number)))
            return account;
    return std::nullopt;
}

} // namespace importreview

namespace {

// Trimmed, or none when nothing is left.
std::optional<QString> reviewNullIfEmpty(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

Json reviewTextOrNull(const std::optional<QString>& text) { return text ? Json(toUtf8(*text)) : Json(nullptr); }

// Spaces (and dots, for VAT numbers) dropped and upper-cased, after cleaning.
Json reviewCompact(const QString& text, bool dropDots)
{
    auto cleaned = reviewNullIfEmpty(text);
    if (!cleaned)
        return nullptr;
    QString out;
    // With `dropDots`, "be 0123.456.789" becomes "BE0123456789"; without it only the white space
    // goes.
    for (const QChar c : *cleaned)
        if (!c.isSpace() && !(dropDots && c == u'.'))
            out.append(c);
    return toUtf8(out.toUpper());
}

// A draft date: written as a local date-time without a zone so that it reads back as the
// same calendar day wherever the draft is restored.
Json reviewDraftDate(const std::optional<QDate>& date)
{
    if (!date || !date->isValid())
        return nullptr;
    return toUtf8(date->toString(u"yyyy-MM-dd"_s) + u"T00:00:00.000"_s);
}

std::optional<QDate> reviewReadDate(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const auto parsed = parseIsoDate(fromUtf8(value->get<std::string>()));
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    return parsed->date();
}

QString reviewDraftText(const Json& data, std::string_view key)
{
    // A missing key and a null both read as empty text, so callers that want to keep an earlier
    // value must test for empty themselves.
    const Json* v = at(data, key);
    if (!v || v->is_null())
        return {};
    if (v->is_string())
        return fromUtf8(v->get<std::string>());
    return textOf(v);
}

bool reviewTrue(const Json& data, std::string_view key)
{
    // Only a JSON boolean counts: a missing key, the text "true" or the number 1 all read as
    // false.
    const Json* v = at(data, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<QDate> reviewDateOf(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return std::nullopt;
    return value->date();
}

} // namespace

ImportReviewState::ImportReviewState(ImportReviewSetup setup) : m_setup(std::move(setup)) { openFromImport(); }

ImportReviewState::~ImportReviewState() = default;

// The order matters throughout: direction decides which parties can match, the matched party gives
// the lines their country and default account, and the draft comes last because it overrides all
// of these.
void ImportReviewState::openFromImport()
{
    const DocumentImport& imp = m_setup.imp;
    m_source = imp.extracted.value_or(ExtractedDocument{});
    const ExtractedCounterparty& party = m_source.counterparty;

    documentType = importreview::documentTypes().contains(m_source.documentType) ? m_source.documentType : u"unknown"_s;
    // The import's suggestion goes before the direction read in the document. Anything other than
    // "sale", including no direction at all, opens as a purchase.
    const std::optional<QString> wantedDirection = imp.suggestedDirection ? imp.suggestedDirection : m_source.direction;
    direction = wantedDirection == u"sale"_s ? u"sale"_s : u"purchase"_s;
    if (m_source.nature && importreview::natures().contains(*m_source.nature))
        nature = m_source.nature;
    date = reviewDateOf(m_source.date);
    dueDate = reviewDateOf(m_source.dueDate);

    push = linkedToSibling();
    force = m_setup.force;

    // `dismissed` must be filled first, as the next loop uses it to leave out candidates the user
    // already turned down.
    for (const auto& candidate : m_setup.dismissedDuplicates)
        dismissed.insert(importreview::candidateKey(candidate));
    for (const auto& candidate : imp.duplicates)
        if (!dismissed.count(importreview::candidateKey(candidate)))
            duplicates.push_back(candidate);
    mergeOptions = imp.mergeOptions;

    number = m_source.number.value_or(QString());
    communication = m_source.structuredCommunication.value_or(QString());
    currency = m_source.currency;
    tpName = party.name.value_or(QString());
    tpVat = party.vatNumber.value_or(QString());
    tpEnterprise = party.enterpriseNumber.value_or(QString());
    tpAddress = party.address.value_or(QString());
    tpEmail = party.email.value_or(QString());
    tpPhone = party.phone.value_or(QString());
    // The document's own account stands in only when the counterparty has none at all; an empty
    // text that is present is kept.
    tpIban = party.iban ? *party.iban : m_source.iban.value_or(QString());
    tpBic = party.bic ? *party.bic : m_source.bic.value_or(QString());
    // Without a usable VAT prefix the party is assumed to be in the company's own country.
    tpCountry = importreview::guessCountry(party.vatNumber).value_or(m_setup.company.countryPack);
    tpLanguage = m_setup.partyLanguage;
    const auto place = importreview::splitAddress(party.address);
    tpPostalCode = place.postalCode;
    tpCity = place.city;

    // The suggestion counts only if its id is among the known parties; otherwise thirdParty stays
    // empty and the matcher below gets its turn.
    if (imp.suggestedThirdPartyId) {
        for (const auto& known : m_setup.thirdParties)
            if (known.id == *imp.suggestedThirdPartyId) {
                thirdParty = known;
                detectedVia = imp.suggestedThirdPartyVia.value_or(u"vat"_s);
                break;
            }
    }
    if (!thirdParty) {
        const auto pool = candidates();
        QList<MatchCandidate> matchable;
        matchable.reserve(qsizetype(pool.size()));
        for (const auto& known : pool)
            matchable.append(MatchCandidate{known.vatNumber, known.enterpriseNumber, known.iban, known.name});
        // On a purchase the account to pay is the supplier's, so the document's IBAN can identify
        // the party as well. On a sale only the counterparty's own IBAN is used.
        QList<std::optional<QString>> ibans{party.iban};
        if (direction == u"purchase"_s)
            ibans.append(m_source.iban);
        if (const auto match =
                ThirdPartyMatcher::find(matchable, party.enterpriseNumber, ibans, party.name, party.vatNumber)) {
            // The index refers to `matchable`, which was filled from `pool` one for one; skipping
            // or reordering entries in that loop would pick the wrong party.
            thirdParty = pool[std::size_t(match->index)];
            detectedVia = match->reason;
        }
    }
    // Nothing matched but a name was read, so a new party is proposed. The second flag lets
    // detection() tell this proposal from a choice made by hand.
    if (!thirdParty && party.name && !party.name->trimmed().isEmpty()) {
        createThirdParty = true;
        autoNewThirdParty = true;
    }

    ImportLines::Setup lineSetup;
    lineSetup.accounts = m_setup.accounts;
    lineSetup.vatCodes = m_setup.vatCodes;
    lineSetup.direction = direction;
    lineSetup.belgianDossier = m_setup.company.isBelgian();
    if (thirdParty)
        lineSetup.thirdPartyCountry = thirdParty->country;
    lineSetup.readNet = m_source.totals.net.toDecimal();
    lineSetup.readVat = m_source.totals.vat.toDecimal();
    lineSetup.readGross = m_source.totals.gross.toDecimal();
    m_lines = std::make_unique<ImportLines>(std::move(lineSetup));
    // The party's own account goes on the empty lines before a sale's accounts by rate, so a
    // customer's class 7 account is not covered by the generic 70x one.
    m_lines->buildFromExtraction(m_source, thirdParty ? thirdParty->defaultAccountId : std::nullopt);

    // The snapshot needs finished lines, since dockData() includes them, and is taken only without
    // a draft.
    if (m_setup.draftData)
        applyDraft(*m_setup.draftData);
    else
        m_initialSnapshot = fromUtf8(dockData().dump());
}

// ---- third party ---------------------------------------------------------------------------

QString ImportReviewState::thirdPartyType() const { return direction == u"purchase"_s ? u"supplier"_s : u"customer"_s; }

std::vector<ThirdParty> ImportReviewState::candidates() const
{
    const QString type = thirdPartyType();
    std::vector<ThirdParty> out;
    for (const auto& party : m_setup.thirdParties)
        if (party.type == type)
            out.push_back(party);
    // A dossier with no party of the wanted type offers all of them rather than an empty list, so
    // a result may have the other type.
    return out.empty() ? m_setup.thirdParties : out;
}

std::vector<ThirdParty> ImportReviewState::search(const QString& text) const
{
    constexpr std::size_t kOffers = 30;
    const QString wanted = text.trimmed().toLower();
    // Lets "0123.456" find "BE0123456789". Text without letters or digits, such as "-", normalises
    // to nothing, and the emptiness test below keeps it from matching every party, because each
    // string contains the empty one.
    const QString wantedVat = importreview::normalizeVat(wanted);
    std::vector<ThirdParty> out;
    for (const auto& party : candidates()) {
        if (out.size() == kOffers)
            break;
        const bool hit = wanted.isEmpty() || party.name.toLower().contains(wanted)
                         || party.code.toLower().contains(wanted)
                         || (!wantedVat.isEmpty() && importreview::normalizeVat(party.vatNumber).contains(wantedVat));
        if (hit)
            out.push_back(party);
    }
    return out;
}

void ImportReviewState::chooseThirdParty(const ThirdParty& party)
{
    thirdParty = party;
    detectedVia = u"manual"_s;
    error.reset();
    m_lines->setThirdPartyCountry(party.country);
    applyThirdPartyDefaults();
}

// The label of the chosen party is the one text that leaves the choice alone. Any other text drops
// the party and its country, so a review cannot go out with a party the field no longer names.
void ImportReviewState::searchTextEdited(const QString& text)
{
    if (thirdParty && text != importreview::thirdPartyLabel(*thirdParty)) {
        thirdParty.reset();
        m_lines->setThirdPartyCountry(std::nullopt);
    }
}

void ImportReviewState::applyThirdPartyDefaults()
{
    if (!thirdParty || !thirdParty->defaultAccountId)
        return;
    const auto id = *thirdParty->defaultAccountId;
    // The party may point to an account that is not in the loaded list; such an id is ignored and
    // the lines keep theirs.
    if (std::any_of(m_setup.accounts.begin(), m_setup.accounts.end(), [id](const Account& a) { return a.id == id; }))
        m_lines->applyDefaultAccount(id);
}

void ImportReviewState::setDirection(const QString& value)
{
    if (value == direction || (value != u"purchase"_s && value != u"sale"_s))
        return;
    // Set before the check below, because thirdPartyType() derives the wanted type from it. A
    // supplier is dropped when a purchase turns into a sale, while a party that already has the
    // new type stays.
    direction = value;
    if (thirdParty && thirdParty->type != thirdPartyType()) {
        thirdParty.reset();
        m_lines->setThirdPartyCountry(std::nullopt);
    }
    ++pickerGeneration;
    m_lines->setDirection(value);
}

ImportReviewState::Detection ImportReviewState::detection() const
{
    // A party about to be created takes precedence over one that was found, so the two states are
    // never reported together.
    if (thirdParty && detectedVia && !createThirdParty)
        return Detection::detected;
    if (createThirdParty && autoNewThirdParty)
        return Detection::proposed;
    return Detection::none;
}

// ---- duplicates ------------------------------------------------------------------------------

std::optional<QString> ImportReviewState::duplicateLevel() const
{
    const auto top = best();
    if (!top)
        return std::nullopt;
    // The import's level is used while the list is as long as the one it came with. Once it is
    // shorter, say two of three left, the level comes from the best remaining candidate.
    if (duplicates.size() == m_setup.imp.duplicates.size() && m_setup.imp.duplicateLevel)
        return m_setup.imp.duplicateLevel;
    return top->level;
}

DocumentImport ImportReviewState::importForResolver() const
{
    DocumentImport::Changes changes;
    // An empty list clears the level through its own flag instead of passing an empty level.
    if (duplicates.empty())
        changes.clearDuplicateLevel = true;
    else
        changes.duplicateLevel = duplicateLevel();
    changes.mergeOptions = mergeOptions;
    return m_setup.imp.copyWith(duplicates, changes);
}

// An outcome means the import was merged or deleted and the review is over; no outcome means it
// goes on with the changed state. The answers are tested in that order, so a merge result wins
// over anything else set.
std::optional<ImportReviewOutcome> ImportReviewState::applyResolverAnswer(const DuplicateResolver::Answer& answer)
{
    if (answer.result) {
        ImportReviewOutcome outcome;
        outcome.merged = answer.result;
        return outcome;
    }
    if (answer.deleted) {
        ImportReviewOutcome outcome;
        outcome.deleted = true;
        return outcome;
    }
    if (answer.createAnyway) {
        force = true;
        error.reset();
        return std::nullopt;
    }
    if (answer.updatedImport) {
        // Candidates that are gone from the updated import were turned down in the resolver. With
        // A and B held and only B returned, A's key goes into `dismissed`, where
        // takeDuplicateAnswer() looks it up later. This must happen before `duplicates` is
        // replaced.
        std::set<QString> kept;
        for (const auto& candidate : answer.updatedImport->duplicates)
            kept.insert(importreview::candidateKey(candidate));
        for (const auto& candidate : duplicates)
            if (!kept.count(importreview::candidateKey(candidate)))
                dismissed.insert(importreview::candidateKey(candidate));
        duplicates = answer.updatedImport->duplicates;
        error.reset();
    }
    return std::nullopt;
}

// ---- dock ------------------------------------------------------------------------------------

QString ImportReviewState::dockId() const
{
    return u"import_review:"_s + m_setup.company.publicToken + u':' + QString::number(m_setup.imp.id);
}

// Joins name and number with a space, uses whichever one is filled, and falls back on the file's
// original name when both are empty. A party being created goes by its typed name, even when that
// is blank.
QString ImportReviewState::dockTitleTail() const
{
    QString name;
    if (createThirdParty)
        name = tpName.trimmed();
    else if (thirdParty)
        name = thirdParty->name;
    else
        name = m_source.counterparty.name.value_or(QString());
    QStringList parts;
    if (!name.isEmpty())
        parts << name;
    if (!number.trimmed().isEmpty())
        parts << number.trimmed();
    return parts.isEmpty() ? m_setup.imp.originalName : parts.join(u' ');
}

Json ImportReviewState::dockData() const
{
    // The text of this object is also what dockDirty() compares, so a value added here counts as
    // an edit when it changes.
    Json data = Json::object();
    data["import_id"] = m_setup.imp.id;
    data["document_type"] = toUtf8(documentType);
    data["direction"] = toUtf8(direction);
    data["nature"] = reviewTextOrNull(nature);
    data["third_party_id"] = thirdParty ? Json(thirdParty->id) : Json(nullptr);
    data["create_third_party"] = createThirdParty;
    data["detected_via"] = reviewTextOrNull(detectedVia);
    data["date"] = reviewDraftDate(date);
    data["due_date"] = reviewDraftDate(dueDate);
    data["book"] = book;
    data["push"] = push;
    data["force"] = force;
    data["number"] = toUtf8(number);
    data["communication"] = toUtf8(communication);
    data["currency"] = toUtf8(currency);
    data["tp_name"] = toUtf8(tpName);
    data["tp_vat"] = toUtf8(tpVat);
    data["tp_enterprise"] = toUtf8(tpEnterprise);
    data["tp_address"] = toUtf8(tpAddress);
    data["tp_postal_code"] = toUtf8(tpPostalCode);
    data["tp_city"] = toUtf8(tpCity);
    data["tp_country"] = toUtf8(tpCountry);
    data["tp_language"] = reviewTextOrNull(tpLanguage);
    data["tp_iban"] = toUtf8(tpIban);
    data["tp_bic"] = toUtf8(tpBic);
    data["tp_email"] = toUtf8(tpEmail);
    data["tp_phone"] = toUtf8(tpPhone);
    data["lines"] = m_lines->dockLinesJson();
    return data;
}

bool ImportReviewState::dockDirty() const
{
    if (openedFromDraft())
        return true;
    // Compares whole serialised states, so a field that was changed and then set back no longer
    // counts as an edit.
    return fromUtf8(dockData().dump()) != m_initialSnapshot;
}

// Runs after the lines were built, as it calls into m_lines. Most text fields are overwritten even
// when the draft lacks them, which leaves them empty; type, direction, country and language keep
// their earlier value when the draft has no usable one. Data that is not an object changes
// nothing.
void ImportReviewState::applyDraft(const Json& data)
{
    if (!data.is_object())
        return;
    const QString type = reviewDraftText(data, "document_type");
    if (importreview::documentTypes().contains(type))
        documentType = type;
    const QString wantedDirection = reviewDraftText(data, "direction");
    if (wantedDirection == u"sale"_s || wantedDirection == u"purchase"_s) {
        // The lines follow the restored direction before their own texts are restored.
        direction = wantedDirection;
        m_lines->setDirection(wantedDirection);
    }
    const QString wantedNature = reviewDraftText(data, "nature");
    nature = importreview::natures().contains(wantedNature) ? std::optional<QString>(wantedNature) : std::nullopt;

    // Cleared first, so a draft without a party, or with one that is no longer known, does not
    // keep the party matched at opening.
    thirdParty.reset();
    if (const Json* id = at(data, "third_party_id"); id && id->is_number_integer())
        for (const auto& known : m_setup.thirdParties)
            if (known.id == id->get<std::int64_t>()) {
                thirdParty = known;
                break;
            }
    m_lines->setThirdPartyCountry(thirdParty ? std::optional<QString>(thirdParty->country) : std::nullopt);

    createThirdParty = reviewTrue(data, "create_third_party");
    book = reviewTrue(data, "book");
    // The link is tested again because it may have gone since the draft was written.
    push = reviewTrue(data, "push") && linkedToSibling();
    // The draft can only raise `force`: one already set through m_setup survives a draft that says
    // false.
    if (reviewTrue(data, "force"))
        force = true;
    if (const Json* via = at(data, "detected_via"); via && via->is_string())
        detectedVia = fromUtf8(via->get<std::string>());
    else
        detectedVia.reset();
    date = reviewReadDate(at(data, "date"));
    dueDate = reviewReadDate(at(data, "due_date"));

    number = reviewDraftText(data, "number");
    communication = reviewDraftText(data, "communication");
    currency = reviewDraftText(data, "currency");
    tpName = reviewDraftText(data, "tp_name");
    tpVat = reviewDraftText(data, "tp_vat");
    tpEnterprise = reviewDraftText(data, "tp_enterprise");
    tpAddress = reviewDraftText(data, "tp_address");
    tpPostalCode = reviewDraftText(data, "tp_postal_code");
    tpCity = reviewDraftText(data, "tp_city");
    tpIban = reviewDraftText(data, "tp_iban");
    tpBic = reviewDraftText(data, "tp_bic");
    tpEmail = reviewDraftText(data, "tp_email");
    tpPhone = reviewDraftText(data, "tp_phone");
    if (const QString country = reviewDraftText(data, "tp_country"); !country.isEmpty())
        tpCountry = country;
    if (const QString language = reviewDraftText(data, "tp_language");
        importreview::partyLanguages().contains(language))
        tpLanguage = language;

    // Anything but an array leaves the lines as they were built from the extraction.
    if (const Json* lines = at(data, "lines"); lines && lines->is_array())
        m_lines->restoreDockLines(*lines);
}

// ---- leaving through the service -------------------------------------------------------------

std::optional<QString> ImportReviewState::validationErrorKey() const
{
    // Reports the first problem only, so the order of the checks is the order in which the user
    // meets them. Name and IBAN matter only for a party to be created, and an empty IBAN is
    // allowed.
    if (!createThirdParty && !thirdParty)
        return u"imports.error_third_party"_s;
    if (createThirdParty && tpName.trimmed().isEmpty())
        return u"imports.error_third_party_name"_s;
    // The new party would be made with an account number that cannot be one.
    if (createThirdParty && !tpIban.trimmed().isEmpty() && !iban::checks(tpIban))
        return u"imports.error_iban"_s;
    if (!date)
        return u"imports.error_date"_s;
    if (m_lines->lines().empty())
        return u"imports.error_lines"_s;
    return std::nullopt;
}

ExtractedDocument ImportReviewState::collect() const
{
    ExtractedDocument doc;
    doc.documentType = documentType;
    doc.direction = direction;
    // The counterparty comes from one of three places: the typed fields for a new party, with
    // blanks turned into none; the extraction with the chosen party's name and VAT number; or the
    // extraction untouched.
    if (createThirdParty) {
        doc.counterparty.name = reviewNullIfEmpty(tpName);
        doc.counterparty.vatNumber = reviewNullIfEmpty(tpVat);
        doc.counterparty.enterpriseNumber = reviewNullIfEmpty(tpEnterprise);
        doc.counterparty.address = reviewNullIfEmpty(tpAddress);
        doc.counterparty.iban = reviewNullIfEmpty(tpIban);
        doc.counterparty.bic = reviewNullIfEmpty(tpBic);
        doc.counterparty.email = reviewNullIfEmpty(tpEmail);
        doc.counterparty.phone = reviewNullIfEmpty(tpPhone);
    } else if (thirdParty) {
        doc.counterparty = m_source.counterparty.copyWith(thirdParty->name, thirdParty->vatNumber);
    } else {
        doc.counterparty = m_source.counterparty;
    }
    doc.number = reviewNullIfEmpty(number);
    if (date)
        doc.date = QDateTime(*date, QTime(0, 0));
    if (dueDate)
        doc.dueDate = QDateTime(*dueDate, QTime(0, 0));
    doc.structuredCommunication = reviewNullIfEmpty(communication);
    // " usd " becomes "USD", and a blank field falls back to EUR.
    doc.currency = reviewNullIfEmpty(currency).value_or(u"EUR"_s).toUpper();
    doc.lines = m_lines->collectedLines();
    doc.totals = m_lines->collectedTotals();
    // These stay as they were read; an IBAN or BIC edited in the review belongs to a new
    // counterparty and is written there.
    doc.iban = m_source.iban;
    doc.bic = m_source.bic;
    doc.nature = nature;
    doc.confidence = m_source.confidence;
    doc.language = m_source.language;
    return doc;
}

Json ImportReviewState::validationBody() const
{
    Json body = Json::object();
    body["extracted"] = collect().toJson();
    // The body holds either `new_third_party` or `third_party_id`, never both. The id is null when
    // no party is chosen, a state validationErrorKey() reports.
    if (createThirdParty) {
        Json party = Json::object();
        party["type"] = toUtf8(thirdPartyType());
        party["name"] = toUtf8(tpName.trimmed());
        party["vat_number"] = reviewCompact(tpVat, true);
        party["enterprise_number"] = reviewTextOrNull(reviewNullIfEmpty(tpEnterprise));
        party["address"] = reviewTextOrNull(reviewNullIfEmpty(tpAddress));
        party["iban"] = reviewCompact(tpIban, false);
        party["bic"] = reviewCompact(tpBic, false);
        party["email"] = reviewTextOrNull(reviewNullIfEmpty(tpEmail));
        party["phone"] = reviewTextOrNull(reviewNullIfEmpty(tpPhone));
        party["postal_code"] = reviewTextOrNull(reviewNullIfEmpty(tpPostalCode));
        party["city"] = reviewTextOrNull(reviewNullIfEmpty(tpCity));
        party["country"] = toUtf8(tpCountry);
        party["language"] = reviewTextOrNull(tpLanguage);
        body["new_third_party"] = std::move(party);
    } else {
        body["third_party_id"] = thirdParty ? Json(thirdParty->id) : Json(nullptr);
    }
    body["direction"] = toUtf8(direction);
    body["lines"] = m_lines->validationLinesJson();
    body["book"] = book;
    // The link is tested here too, so a `push` left on without one is sent as false.
    body["push_to_brevalund"] = push && linkedToSibling();
    if (force)
        body["force"] = true;
    return body;
}

// Carries the document alone: the party's id, `book`, `push` and `force` are not in it, and
// nothing is validated first.
Json ImportReviewState::draftBody() const
{
    Json body = Json::object();
    body["extracted"] = collect().toJson();
    return body;
}

// True means each candidate in the answer had been dismissed before and `force` has just been set,
// so the next validationBody() carries it. False means there is something to show, or that forcing
// was already on.
bool ImportReviewState::takeDuplicateAnswer(const std::vector<DuplicateCandidate>& answerCandidates,
                                            const std::vector<MergeOption>& answerOptions)
{
    // The emptiness test is needed because all_of is true for an empty list, which would set
    // `force` without any candidate having been dismissed.
    const bool allDismissed =
        !answerCandidates.empty()
        && std::all_of(answerCandidates.begin(), answerCandidates.end(), [this](const DuplicateCandidate& c) {
               return dismissed.count(importreview::candidateKey(c)) > 0;
           });
    busy.reset();
    // Once `force` is set this branch is closed, so a repeated duplicate answer cannot make a
    // caller that resends on true go round forever.
    if (allDismissed && !force) {
        force = true;
        return true;
    }
    // An empty list in the answer keeps what was known before instead of wiping it; candidates and
    // options are handled separately.
    if (!answerCandidates.empty())
        duplicates = answerCandidates;
    if (!answerOptions.empty())
        mergeOptions = answerOptions;
    error.reset();
    return false;
}

} // namespace kv
