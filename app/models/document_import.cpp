/*
 * Turns the service's JSON for uploaded documents into records, writes the extracted part back to
 * JSON, and answers questions about an import's status and duplicates. The readers are templates
 * over the JSON type, so the Json and JsonView overloads of a record's fromJson run the same code.
 * Reading nests: a validation result or a batch reads imports, an import reads its extracted
 * document, and that one reads its counterparty, lines and totals. The toJson methods use the keys
 * the readers look up, so a renamed key has to change on both sides. Methods that alter an import
 * or a counterparty return a changed copy and leave the original as it was.
 */
#include "models/document_import.h"

#include <QDate>

#include <algorithm>
#include <array>

namespace kv {

using namespace json;

namespace {

// The result stays optional, so a caller decides what a missing text means: some add a default
// with value_or, the others keep the gap and toJson writes it as null.
template <typename V>
std::optional<QString> strOf(const V& obj, std::string_view key)
{
    return strOrNull_(at(obj, key));
}

// Only an unset value becomes null; a text that is set but empty is still written as a text.
Json jsonTextOrNull(const std::optional<QString>& t) { return t ? Json(toUtf8(*t)) : Json(nullptr); }

// The calendar day of the date as it stands (no change of zone), YYYY-MM-DD.
Json dateOrNull(const std::optional<QDateTime>& dt)
{
    // An unset date is written as null, so its key still appears in the output.
    if (!dt)
        return nullptr;
    const QDate d = dt->date();
    const int year = d.year();
    // The sign is taken off before padding and put back after it, so the zeros land between sign
    // and digits: -44 becomes "0044" and then "-0044", where padding "-44" directly would give
    // "0-44". A year of more than four digits is not cut.
    QString text = QString::number(year < 0 ? -year : year).rightJustified(4, u'0');
    if (year < 0)
        text.prepend(u'-');
    // Month and day are padded to two digits, so 5 March 2024 gives "2024-03-05".
    text += u'-' + QString::number(d.month()).rightJustified(2, u'0') + u'-'
            + QString::number(d.day()).rightJustified(2, u'0');
    return toUtf8(text);
}

// Each warning as one text: an object's "message", else its "code"; any other
// element in its text form. Empty texts are dropped.
template <typename V>
QStringList warningsOf(const V& json)
{
    QStringList out;
    const auto list = listOrNone(json, "warnings");
    if (!list)
        return out;
    for (const auto& e : *list) {
        QString text;
        if (e.is_object()) {
            // "code" is looked up only when no "message" is found, so {"message": "Total differs",
            // "code": "x"} yields "Total differs". An object with neither leaves the text empty
            // and is dropped below.
            if (const auto message = at(e, "message"))
                text = textOf(message);
            else if (const auto code = at(e, "code"))
                text = textOf(code);
        } else {
            text = textOf(e);
        }
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

// Puts the duplicate levels in order so that strongerLevel_ can compare them. A level not named
// here ranks 0 and so loses to all three known ones.
int levelRank(const QString& level)
{
    if (level == u"exact")
        return 3;
    if (level == u"probable")
        return 2;
    if (level == u"possible")
        return 1;
    return 0;
}

} // namespace

// ---- ExtractedCounterparty ----------------------------------------------------------

namespace {

// The eight texts have no default here, so whatever could not be read stays unset and toJson can
// give it back as null.
template <typename V>
ExtractedCounterparty readExtractedCounterparty(const V& json)
{
    return json::readRecord("ExtractedCounterparty", [&] {
        ExtractedCounterparty r;
        r.name = strOf(json, "name");
        r.vatNumber = strOf(json, "vat_number");
        r.enterpriseNumber = strOf(json, "enterprise_number");
        r.address = strOf(json, "address");
        r.iban = strOf(json, "iban");
        r.bic = strOf(json, "bic");
        r.email = strOf(json, "email");
        r.phone = strOf(json, "phone");
        return r;
    });
}

} // namespace

ExtractedCounterparty ExtractedCounterparty::fromJson(const Json& json) { return readExtractedCounterparty(json); }
ExtractedCounterparty ExtractedCounterparty::fromJson(const JsonView& json) { return readExtractedCounterparty(json); }

// All eight keys are written whether or not they hold a value.
Json ExtractedCounterparty::toJson() const
{
    Json j = Json::object();
    j["name"] = jsonTextOrNull(name);
    j["vat_number"] = jsonTextOrNull(vatNumber);
    j["enterprise_number"] = jsonTextOrNull(enterpriseNumber);
    j["address"] = jsonTextOrNull(address);
    j["iban"] = jsonTextOrNull(iban);
    j["bic"] = jsonTextOrNull(bic);
    j["email"] = jsonTextOrNull(email);
    j["phone"] = jsonTextOrNull(phone);
    return j;
}

// The two arguments treat an unset value differently: an unset name clears the name, while an
// unset VAT number keeps the current one. To change the VAT number alone, pass the current name
// along with it.
ExtractedCounterparty ExtractedCounterparty::copyWith(const std::optional<QString>& newName,
                                                      const std::optional<QString>& newVatNumber) const
{
    ExtractedCounterparty r = *this;
    r.name = newName;
    if (newVatNumber)
        r.vatNumber = newVatNumber;
    return r;
}

// ---- ExtractedLine ------------------------------------------------------------------

namespace {

template <typename V>
ExtractedLine readExtractedLine(const V& json)
{
    return json::readRecord("ExtractedLine", [&] {
        ExtractedLine r;
        r.description = strOf(json, "description");
        // The check keeps the quantity a new ExtractedLine starts with when the key is not found.
        // The price, rate and amounts below have no such check and take whatever num_ makes of a
        // missing value.
        if (const auto q = at(json, "quantity"))
            r.quantity = num_(q);
        r.unitPrice = num_(at(json, "unit_price"));
        r.vatRate = num_(at(json, "vat_rate"));
        r.amountNet = num_(at(json, "amount_net"));
        r.amountVat = num_(at(json, "amount_vat"));
        r.amountGross = num_(at(json, "amount_gross"));
        r.accountSuggestion = strOf(json, "account_suggestion");
        return r;
    });
}

} // namespace

ExtractedLine ExtractedLine::fromJson(const Json& json) { return readExtractedLine(json); }
ExtractedLine ExtractedLine::fromJson(const JsonView& json) { return readExtractedLine(json); }

Json ExtractedLine::toJson() const
{
    Json j = Json::object();
    j["description"] = jsonTextOrNull(description);
    j["quantity"] = quantity.toJson();
    j["unit_price"] = unitPrice.toJson();
    j["vat_rate"] = vatRate.toJson();
    j["amount_net"] = amountNet.toJson();
    j["amount_vat"] = amountVat.toJson();
    j["amount_gross"] = amountGross.toJson();
    j["account_suggestion"] = jsonTextOrNull(accountSuggestion);
    return j;
}

// ---- ExtractedVatBreakdown / ExtractedTotals ----------------------------------------

namespace {

// Rate, base and amount are read independently; the amount is not worked out from the other two.
template <typename V>
ExtractedVatBreakdown readExtractedVatBreakdown(const V& json)
{
    return json::readRecord("ExtractedVatBreakdown", [&] {
        ExtractedVatBreakdown r;
        r.rate = num_(at(json, "rate"));
        r.base = num_(at(json, "base"));
        r.amount = num_(at(json, "amount"));
        return r;
    });
}

} // namespace

ExtractedVatBreakdown ExtractedVatBreakdown::fromJson(const Json& json) { return readExtractedVatBreakdown(json); }
ExtractedVatBreakdown ExtractedVatBreakdown::fromJson(const JsonView& json) { return readExtractedVatBreakdown(json); }

Json ExtractedVatBreakdown::toJson() const
{
    Json j = Json::object();
    j["rate"] = rate.toJson();
    j["base"] = base.toJson();
    j["amount"] = amount.toJson();
    return j;
}

namespace {

// Net, VAT and gross are taken as the service states them, and are neither summed from the
// breakdown rows nor compared with them.
template <typename V>
ExtractedTotals readExtractedTotals(const V& json)
{
    return json::readRecord("ExtractedTotals", [&] {
        ExtractedTotals r;
        r.net = num_(at(json, "net"));
        r.vat = num_(at(json, "vat"));
        r.gross = num_(at(json, "gross"));
        r.vatBreakdown = skippingList<ExtractedVatBreakdown>(json, "vat_breakdown");
        return r;
    });
}

} // namespace

ExtractedTotals ExtractedTotals::fromJson(const Json& json) { return readExtractedTotals(json); }
ExtractedTotals ExtractedTotals::fromJson(const JsonView& json) { return readExtractedTotals(json); }

Json ExtractedTotals::toJson() const
{
    Json j = Json::object();
    j["net"] = net.toJson();
    j["vat"] = vat.toJson();
    j["gross"] = gross.toJson();
    // Starting from an explicit array makes an empty breakdown come out as [] rather than null.
    Json rows = Json::array();
    for (const auto& row : vatBreakdown)
        rows.push_back(row.toJson());
    j["vat_breakdown"] = std::move(rows);
    return j;
}

// ---- ExtractedDocument --------------------------------------------------------------

namespace {

template <typename V>
ExtractedDocument readExtractedDocument(const V& json)
{
    return json::readRecord("ExtractedDocument", [&] {
        ExtractedDocument r;
        // The bank details sit under "payment" in the JSON but directly on the record. They are
        // separate from the counterparty's own iban and bic, which are read from the
        // "counterparty" object.
        const auto& payment = objectOrNothing(at(json, "payment"));
        r.iban = strOf(payment, "iban");
        r.bic = strOf(payment, "bic");

        // Type and currency are plain texts with a default, unlike the optional ones around them.
        // A document read without them is written back with "unknown" and "EUR", not with null.
        r.documentType = strOf(json, "document_type").value_or(QStringLiteral("unknown"));
        r.direction = strOf(json, "direction");
        r.counterparty = ExtractedCounterparty::fromJson(objectOrNothing(at(json, "counterparty")));
        r.number = strOf(json, "number");
        // Mind the underscore: dateOrNull_ reads a date from JSON, while dateOrNull above writes
        // one.
        r.date = dateOrNull_(at(json, "date"));
        r.dueDate = dateOrNull_(at(json, "due_date"));
        r.structuredCommunication = strOf(json, "structured_communication");
        r.currency = strOf(json, "currency").value_or(QStringLiteral("EUR"));
        r.lines = skippingList<ExtractedLine>(json, "lines");
        r.totals = ExtractedTotals::fromJson(objectOrNothing(at(json, "totals")));
        r.nature = strOf(json, "nature");
        // Confidence stays unset when the service gives none, which keeps "not stated" apart from
        // a confidence of 0.
        if (const auto c = at(json, "confidence"))
            r.confidence = num_(c);
        r.language = strOf(json, "language");
        return r;
    });
}

} // namespace

ExtractedDocument ExtractedDocument::fromJson(const Json& json) { return readExtractedDocument(json); }
ExtractedDocument ExtractedDocument::fromJson(const JsonView& json) { return readExtractedDocument(json); }

Json ExtractedDocument::toJson() const
{
    Json j = Json::object();
    j["document_type"] = toUtf8(documentType);
    j["direction"] = jsonTextOrNull(direction);
    j["counterparty"] = counterparty.toJson();
    j["number"] = jsonTextOrNull(number);
    // Only the day is written, so a date holding 2024-03-05 14:30 goes out as "2024-03-05" and the
    // time of day does not survive a round trip.
    j["date"] = dateOrNull(date);
    j["due_date"] = dateOrNull(dueDate);
    j["structured_communication"] = jsonTextOrNull(structuredCommunication);
    j["currency"] = toUtf8(currency);
    Json rows = Json::array();
    for (const auto& line : lines)
        rows.push_back(line.toJson());
    j["lines"] = std::move(rows);
    j["totals"] = totals.toJson();
    // Puts the record's flat iban and bic back under "payment", where readExtractedDocument looks
    // for them.
    Json payment = Json::object();
    payment["iban"] = jsonTextOrNull(iban);
    payment["bic"] = jsonTextOrNull(bic);
    j["payment"] = std::move(payment);
    j["nature"] = jsonTextOrNull(nature);
    j["confidence"] = confidence ? confidence->toJson() : Json(nullptr);
    j["language"] = jsonTextOrNull(language);
    return j;
}

// ---- DocumentImport -----------------------------------------------------------------

namespace {

template <typename V>
DocumentImport readDocumentImport(const V& json)
{
    return json::readRecord("DocumentImport", [&] {
        DocumentImport r;
        r.id = int_(at(json, "id"));
        r.batchId = strOf(json, "batch_id");
        r.originalName = strOf(json, "original_name").value_or(QString());
        r.mime = strOf(json, "mime");
        r.size = int_(at(json, "size"));
        r.kind = strOf(json, "kind").value_or(QStringLiteral("other"));
        // An import without a status text counts as queued, so isRunning answers true for it.
        r.status = strOf(json, "status").value_or(QStringLiteral("queued"));
        // Keeps progress within 0 to 100: 140 becomes 100 and -5 becomes 0. The type is spelled
        // out because std::clamp needs its three arguments to share one, and the literals are
        // plain ints.
        r.progress = std::clamp<std::int64_t>(int_(at(json, "progress")), 0, 100);
        r.step = strOf(json, "step");
        r.engine = strOf(json, "engine");
        // Anything but an object, null included, leaves the extraction as a new record has it,
        // instead of building one out of defaults.
        if (const auto extracted = at(json, "extracted"); extracted && extracted->is_object())
            r.extracted = ExtractedDocument::fromJson(*extracted);
        r.warnings = warningsOf(json);
        r.error = strOf(json, "error");
        r.suggestedThirdPartyId = idOrNone(json, "suggested_third_party_id");
        r.suggestedThirdPartyVia = strOf(json, "suggested_third_party_via");
        r.suggestedDirection = strOf(json, "suggested_direction");
        r.duplicateOfImportId = idOrNone(json, "duplicate_of_import_id");
        r.importedDocumentId = idOrNone(json, "imported_document_id");
        r.brevalundDocumentId = idOrNone(json, "brevalund_document_id");
        r.brevalundLockedAt = dateOrNull_(at(json, "brevalund_locked_at"));
        r.fileUrl = strOf(json, "file_url");
        r.thumbnailUrl = strOf(json, "thumbnail_url");
        r.createdAt = dateOrNull_(at(json, "created_at"));
        r.finishedAt = dateOrNull_(at(json, "finished_at"));
        r.duplicates = DuplicateCandidate::listFromJson(at(json, "duplicates"));
        // Held separately from the levels of the individual candidates; effectiveDuplicateLevel
        // decides which of them counts.
        r.duplicateLevel = strOf(json, "duplicate_level");
        r.mergedIntoDocumentId = idOrNone(json, "merged_into_document_id");
        r.mergedIntoImportId = idOrNone(json, "merged_into_import_id");
        r.mergeOptions = MergeOption::listFromJson(at(json, "merge_options"));
        return r;
    });
}

} // namespace

DocumentImport DocumentImport::fromJson(const Json& json) { return readDocumentImport(json); }
DocumentImport DocumentImport::fromJson(const JsonView& json) { return readDocumentImport(json); }

// The five status tests compare the exact text, case included. No status satisfies two of them,
// and one that none of them names answers false to all.
bool DocumentImport::isRunning() const { return status == u"queued" || status == u"analyzing"; }

bool DocumentImport::isPendingValidation() const { return status == u"ready" || status == u"needs_review"; }

bool DocumentImport::isDuplicate() const { return status == u"duplicate"; }

bool DocumentImport::isValidated() const { return status == u"validated"; }

bool DocumentImport::isMerged() const { return status == u"merged"; }

int DocumentImport::stepIndex() const
{
    // The order of the entries is the result: "ai" gives 2 and "done" gives 5. A new step has to
    // go in at its place in the sequence, which shifts the index of those after it.
    static const std::array<QString, 6> order = {
        QStringLiteral("upload"), QStringLiteral("text"),  QStringLiteral("ai"),
        QStringLiteral("lines"),  QStringLiteral("match"), QStringLiteral("done"),
    };
    // An unset step and an unknown one both give 0, the same as "upload", so the caller cannot
    // tell these cases apart.
    if (!step)
        return 0;
    const auto it = std::find(order.begin(), order.end(), *step);
    return it == order.end() ? 0 : static_cast<int>(it - order.begin());
}

std::optional<DuplicateCandidate> DocumentImport::bestDuplicate() const
{
    if (duplicates.empty())
        return std::nullopt;
    // The comparison is strict, so the earliest candidate wins a tie: scores of 60, 90 and 90 give
    // the second one.
    auto best = duplicates.begin();
    for (auto it = duplicates.begin(); it != duplicates.end(); ++it)
        if (it->score > best->score)
            best = it;
    return *best;
}

std::optional<QString> DocumentImport::effectiveDuplicateLevel() const
{
    // The first source with an answer wins: the stated level, then the "duplicate" status, then
    // the candidates. A stated level is returned even when the candidates carry a different one.
    if (duplicateLevel)
        return duplicateLevel;
    // The service holds an import back as a duplicate only when it is sure.
    if (isDuplicate())
        return QStringLiteral("exact");
    // This is the level of the highest-scoring candidate, not the strongest level in the list:
    // with "possible" at 80 and "exact" at 70 the answer is "possible".
    if (auto best = bestDuplicate())
        return best->level;
    return std::nullopt;
}

bool DocumentImport::hasBlockingDuplicate() const
{
    // "possible" does not block. Neither does a missing level, since an unset optional never
    // equals a text.
    const auto level = effectiveDuplicateLevel();
    return level == QStringLiteral("exact") || level == QStringLiteral("probable");
}

// Swaps the candidates alone; the stated duplicate level and the merge options carry over
// unchanged.
DocumentImport DocumentImport::copyWith(std::vector<DuplicateCandidate> newDuplicates) const
{
    return copyWith(std::move(newDuplicates), Changes{});
}

DocumentImport DocumentImport::copyWith(std::vector<DuplicateCandidate> newDuplicates, const Changes& changes) const
{
    DocumentImport r = *this;
    r.duplicates = std::move(newDuplicates);
    // An unset level in the changes means "leave it", so removing the level needs a flag of its
    // own. The flag wins if both are given.
    if (changes.clearDuplicateLevel)
        r.duplicateLevel.reset();
    else if (changes.duplicateLevel)
        r.duplicateLevel = changes.duplicateLevel;
    if (changes.mergeOptions)
        r.mergeOptions = *changes.mergeOptions;
    return r;
}

// Drops the candidate and works the level out again from those left. With an "exact" and a
// "possible" candidate, removing the "exact" one leaves the import at "possible". The level stated
// by the service is replaced in the copy.
DocumentImport DocumentImport::withoutDuplicate(const DuplicateCandidate& candidate) const
{
    std::vector<DuplicateCandidate> remaining;
    // Type and id must both match, so a candidate with the same id but another type stays.
    for (const auto& c : duplicates)
        if (!(c.type == candidate.type && c.id == candidate.id))
            remaining.push_back(c);

    Changes changes;
    if (remaining.empty()) {
        // With no candidates left there is no level to state. The status is not touched, so
        // effectiveDuplicateLevel still answers "exact" for an import whose status is "duplicate".
        changes.clearDuplicateLevel = true;
    } else {
        // The list is known to hold at least one candidate here, which is what makes front() and
        // begin() + 1 valid.
        QString level = remaining.front().level;
        for (auto it = remaining.begin() + 1; it != remaining.end(); ++it)
            level = strongerLevel_(level, it->level);
        changes.duplicateLevel = level;
    }
    // The list is moved out in this call, so the level has to be settled before it.
    return copyWith(std::move(remaining), changes);
}

// On equal rank the first argument is kept, so of two unknown levels the earlier one stands.
// "possible" against "exact" compares 1 with 3 and gives "exact".
QString DocumentImport::strongerLevel_(const QString& a, const QString& b)
{
    return levelRank(a) < levelRank(b) ? b : a;
}

// ---- upload, engines, validation ----------------------------------------------------

namespace {

template <typename V>
DocumentImportBatch readDocumentImportBatch(const V& json)
{
    return json::readRecord("DocumentImportBatch", [&] {
        DocumentImportBatch r;
        // A missing batch id becomes an empty text here, whereas the same key on a single import
        // stays unset.
        r.batchId = strOf(json, "batch_id").value_or(QString());
        r.imports = skippingList<DocumentImport>(json, "imports");
        return r;
    });
}

} // namespace

DocumentImportBatch DocumentImportBatch::fromJson(const Json& json) { return readDocumentImportBatch(json); }
DocumentImportBatch DocumentImportBatch::fromJson(const JsonView& json) { return readDocumentImportBatch(json); }

namespace {

template <typename V>
ImportEngine readImportEngine(const V& json)
{
    return json::readRecord("ImportEngine", [&] {
        ImportEngine r;
        r.id = textForm(json, "id");
        r.configured = bool_(at(json, "configured"));
        return r;
    });
}

} // namespace

ImportEngine ImportEngine::fromJson(const Json& json) { return readImportEngine(json); }
ImportEngine ImportEngine::fromJson(const JsonView& json) { return readImportEngine(json); }

namespace {

template <typename V>
ImportBrevalundResult readImportBrevalundResult(const V& json)
{
    return json::readRecord("ImportBrevalundResult", [&] {
        ImportBrevalundResult r;
        r.status = strOf(json, "status");
        r.documentId = idOrNone(json, "document_id");
        r.locked = bool_(at(json, "locked"));
        return r;
    });
}

} // namespace

ImportBrevalundResult ImportBrevalundResult::fromJson(const Json& json) { return readImportBrevalundResult(json); }
ImportBrevalundResult ImportBrevalundResult::fromJson(const JsonView& json) { return readImportBrevalundResult(json); }

namespace {

template <typename V>
ImportValidationResult readImportValidationResult(const V& json)
{
    return json::readRecord("ImportValidationResult", [&] {
        ImportValidationResult r;
        // The import is built even when the answer holds no "import" object, so its fields may be
        // mere defaults, such as the status "queued".
        r.import = DocumentImport::fromJson(objectOrNothing(at(json, "import")));
        // Unlike the import, the entry is filled only from a real object, so a null "entry" does
        // not produce a reference made of defaults.
        if (const auto entry = at(json, "entry"); entry && entry->is_object())
            r.entry = EntryRef::fromJson(*entry);
        r.brevalund = ImportBrevalundResult::fromJson(objectOrNothing(at(json, "brevalund")));
        return r;
    });
}

} // namespace

ImportValidationResult ImportValidationResult::fromJson(const Json& json) { return readImportValidationResult(json); }
ImportValidationResult ImportValidationResult::fromJson(const JsonView& json)
{
    return readImportValidationResult(json);
}

} // namespace kv
