/*
 * Turns the service's JSON about duplicates and merges into records, builds a candidate from a
 * stored document, and finds the name of a merge target. Each fromJson pair hands its Json or
 * JsonView to one shared template, so both forms follow the same rules. The list readers check the
 * list's type first, then build their elements through the single-record fromJson. The answers of
 * a duplicate check and of a merge are put together from those readers and from the import and
 * document records.
 */
#include "models/duplicate.h"

#include <algorithm>

namespace kv {

using namespace json;

namespace {

template <typename V>
std::optional<QString> textAt(const V& obj, std::string_view key)
{
    return strOrNull_(at(obj, key));
}

// None and empty text count alike as no content; text made only of spaces still counts as content.
bool hasContent(const std::optional<QString>& t) { return t && !t->isEmpty(); }

// An amount sent flat ("amount_net") or inside "totals" ("net"); none when neither is.
template <typename V>
std::optional<JsonNumber> amountOf(const V& json, std::string_view flatKey, std::string_view totalsKey)
{
    // The flat key wins, and "totals" is looked at only when it is not found: an "amount_net" of
    // 100 beside a "net" of 90 in "totals" gives 100.
    if (const auto flat = at(json, flatKey))
        return num_(flat);
    if (const auto totals = at(json, "totals"); totals && totals->is_object())
        if (const auto v = at(*totals, totalsKey))
            return num_(v);
    return std::nullopt;
}

// The reason codes in their text form; a value that is no list fails the read.
template <typename V>
QStringList reasonsOf(const V& json)
{
    QStringList out;
    const auto list = listOrNone(json, "reasons");
    if (!list)
        return out;
    for (const auto& e : *list) {
        QString text = textOf(e);
        // Drops elements without text; the others keep their order, repeats included.
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

// Absent is nothing; a value that is no list fails the read under `key`.
template <typename P>
P listValue(const P& value, std::string_view key)
{
    // P is a pointer to Json or a JsonView. A default-made P stands for "no list", which the
    // callers test before they loop.
    if (absent(value))
        return P();
    if (!value->is_array())
        fail(key, "a list");
    return value;
}

} // namespace

// ---- DuplicateCounterparty ----------------------------------------------------------

namespace {

template <typename V>
DuplicateCounterparty readDuplicateCounterparty(const V& json)
{
    return json::readRecord("DuplicateCounterparty", [&] {
        DuplicateCounterparty r;
        r.id = idOrNone(json, "id");
        r.name = textAt(json, "name");
        r.vatNumber = textAt(json, "vat_number");
        return r;
    });
}

} // namespace

DuplicateCounterparty DuplicateCounterparty::fromJson(const Json& json) { return readDuplicateCounterparty(json); }
DuplicateCounterparty DuplicateCounterparty::fromJson(const JsonView& json) { return readDuplicateCounterparty(json); }

// ---- DuplicateCandidate -------------------------------------------------------------

namespace {

template <typename V>
DuplicateCandidate readDuplicateCandidate(const V& json)
{
    return json::readRecord("DuplicateCandidate", [&] {
        DuplicateCandidate r;
        // A candidate sent without a type is taken for a document, so isDocument() holds for it.
        r.type = textAt(json, "type").value_or(QStringLiteral("document"));
        r.id = int_(at(json, "id"));
        // Clamped while still 64 bits wide, so the narrowing to int cannot change the value: 250
        // becomes 100 and -5 becomes 0.
        r.score = static_cast<int>(std::clamp<std::int64_t>(int_(at(json, "score")), 0, 100));
        r.level = textAt(json, "level").value_or(QStringLiteral("possible"));
        r.reasons = reasonsOf(json);
        r.label = textAt(json, "label");
        r.number = textAt(json, "number");
        // The choice depends on "date" being found, not on it being readable: a "date" that yields
        // no date does not fall back to "document_date".
        if (const auto date = at(json, "date"))
            r.date = dateOrNull_(date);
        else
            r.date = dateOrNull_(at(json, "document_date"));
        r.dueDate = dateOrNull_(at(json, "due_date"));
        // Without a party object, only the flat "third_party_name" is used, and the id and VAT
        // number stay unset.
        if (const auto party = at(json, "counterparty"); party && party->is_object())
            r.counterparty = DuplicateCounterparty::fromJson(*party);
        else
            r.counterparty = DuplicateCounterparty{std::nullopt, textAt(json, "third_party_name"), std::nullopt};
        r.amountNet = amountOf(json, "amount_net", "net");
        r.amountVat = amountOf(json, "amount_vat", "vat");
        r.amountGross = amountOf(json, "amount_gross", "gross");
        r.currency = textAt(json, "currency");
        r.communication = textAt(json, "communication");
        // Unlike the date above, this falls back whenever the first key gave no text, even if the
        // key was there.
        if (!r.communication)
            r.communication = textAt(json, "structured_communication");
        // A sent count wins over the length of "lines". With neither, the count stays unset, which
        // keeps "unknown" apart from 0 lines.
        if (const auto count = at(json, "lines_count"))
            r.linesCount = int_(count);
        else if (const auto lines = at(json, "lines"); lines && lines->is_array())
            r.linesCount = static_cast<std::int64_t>(lines->size());
        r.status = textAt(json, "status");
        r.origin = textAt(json, "origin");
        const auto fileUrl = textAt(json, "file_url");
        const auto pdfUrl = textAt(json, "pdf_url");
        // An address proves a file by itself, so "has_file" false beside a "pdf_url" still gives
        // true.
        r.hasFile = bool_(at(json, "has_file")) || fileUrl || pdfUrl;
        r.fileUrl = fileUrl ? fileUrl : pdfUrl;
        r.thumbnailUrl = textAt(json, "thumbnail_url");
        r.pdfGenerated = strictBoolOrNone(json, "pdf_generated").value_or(false);
        // Needs r.status, read above: the status "booked" is enough without the flag, and an unset
        // status never equals it.
        r.booked = bool_(at(json, "booked")) || r.status == QStringLiteral("booked");
        r.brevalundDocumentId = idOrNone(json, "brevalund_document_id");
        // Either key locks the candidate; a false in one does not cancel a true in the other.
        r.locked = bool_(at(json, "accountant_locked")) || bool_(at(json, "locked"));
        return r;
    });
}

} // namespace

DuplicateCandidate DuplicateCandidate::fromJson(const Json& json) { return readDuplicateCandidate(json); }
DuplicateCandidate DuplicateCandidate::fromJson(const JsonView& json) { return readDuplicateCandidate(json); }

namespace {

template <typename P>
std::vector<DuplicateCandidate> readDuplicateCandidates(const P& value)
{
    std::vector<DuplicateCandidate> out;
    const P list = listValue(value, "duplicates");
    if (!list)
        return out;
    for (const auto& e : *list)
        if (e.is_object())
            out.push_back(DuplicateCandidate::fromJson(e));
    // Compares the clamped scores, so candidates sent with 120 and 100 tie and stay in the order
    // they came. A plain sort would not promise that order.
    std::stable_sort(out.begin(), out.end(),
                     [](const DuplicateCandidate& a, const DuplicateCandidate& b) { return a.score > b.score; });
    return out;
}

} // namespace

std::vector<DuplicateCandidate> DuplicateCandidate::listFromJson(const Json* value)
{
    return readDuplicateCandidates(value);
}
std::vector<DuplicateCandidate> DuplicateCandidate::listFromJson(const JsonView& value)
{
    return readDuplicateCandidates(value);
}

DuplicateCandidate DuplicateCandidate::fromDocument(const ImportedDocument& document, int score,
                                                    const QStringList& reasons)
{
    // An empty address is no address, as when a candidate is read from the service.
    const std::optional<QString> pdfUrl = hasContent(document.pdfUrl) ? document.pdfUrl : std::nullopt;
    std::optional<QString> fileUrl = pdfUrl;
    if (!fileUrl) {
        // Without a PDF address of the document itself, the first attached file that has an
        // address supplies it; files without one are passed over.
        for (const auto& file : document.files) {
            if (hasContent(file.fileUrl)) {
                fileUrl = file.fileUrl;
                break;
            }
        }
    }

    DuplicateCandidate r;
    r.type = QStringLiteral("document");
    r.id = document.id;
    // Stored as given, without the clamp used for candidates read from JSON, so the caller keeps
    // it within 0..100.
    r.score = score;
    r.reasons = reasons;
    // Fixed, whatever the score: a score of 0 is "probable" here as well.
    r.level = QStringLiteral("probable");
    r.label = document.shortLabel();
    r.number = document.number;
    r.date = document.documentDate;
    r.dueDate = document.dueDate;
    // Filled by position as id, name and VAT number, so the order of the struct's fields matters
    // here. The party's id stays unset.
    r.counterparty = DuplicateCounterparty{std::nullopt, document.thirdPartyName, document.thirdPartyVat};
    r.amountNet = document.amountNet;
    r.amountVat = document.amountVat;
    r.amountGross = document.amountGross;
    r.currency = document.currency;
    r.communication = document.communication;
    r.linesCount = static_cast<std::int64_t>(document.lines.size());
    r.status = document.status;
    r.origin = document.origin;
    // Attached files count even when none has an address, so hasFile can be true while fileUrl is
    // unset. Check fileUrl itself before using it.
    r.hasFile = pdfUrl.has_value() || !document.files.empty();
    r.fileUrl = fileUrl;
    r.thumbnailUrl = document.thumbnailUrl;
    r.pdfGenerated = document.pdfGenerated;
    r.booked = document.status == u"booked";
    if (document.brevalundPushStatus == QStringLiteral("pushed"))
        r.brevalundDocumentId = document.id;
    r.locked = document.accountantLocked;
    return r;
}

bool DuplicateCandidate::isDocument() const { return type == u"document"; }

QString DuplicateCandidate::shortLabel() const
{
    // Each step tests for content, so a number that is set but empty falls through to the next
    // one. With no number, label or party name, id 42 gives "#42".
    if (hasContent(number))
        return *number;
    if (hasContent(label))
        return *label;
    if (hasContent(counterparty.name))
        return *counterparty.name;
    return u'#' + QString::number(id);
}

// ---- MergeOption --------------------------------------------------------------------

namespace {

template <typename V>
MergeOption readMergeOption(const V& json)
{
    return json::readRecord("MergeOption", [&] {
        MergeOption r;
        // A missing strategy becomes empty text, the mark by which readMergeOptions drops the
        // option. A direct call of fromJson still returns such an option.
        r.strategy = textAt(json, "strategy").value_or(QString());
        r.label = textAt(json, "label");
        // An option counts as available unless the service says otherwise, like the field's own
        // default.
        r.available = bool_(at(json, "available"), true);
        r.reason = textAt(json, "reason");
        return r;
    });
}

} // namespace

MergeOption MergeOption::fromJson(const Json& json) { return readMergeOption(json); }
MergeOption MergeOption::fromJson(const JsonView& json) { return readMergeOption(json); }

namespace {

template <typename P>
std::vector<MergeOption> readMergeOptions(const P& value)
{
    std::vector<MergeOption> out;
    const P list = listValue(value, "merge_options");
    if (!list)
        return out;
    for (const auto& e : *list) {
        if (!e.is_object())
            continue;
        MergeOption option = MergeOption::fromJson(e);
        if (!option.strategy.isEmpty())
            out.push_back(std::move(option));
    }
    return out;
}

} // namespace

std::vector<MergeOption> MergeOption::listFromJson(const Json* value) { return readMergeOptions(value); }
std::vector<MergeOption> MergeOption::listFromJson(const JsonView& value) { return readMergeOptions(value); }

std::vector<MergeOption> MergeOption::defaults()
{
    std::vector<MergeOption> out;
    // Filled by position as strategy, label, available and reason, so a change in the struct's
    // field order must be followed here. Labels stay unset, which leaves the wording to whoever
    // shows the options.
    for (const char16_t* strategy : {u"attach_file", u"fill_missing", u"replace_data", u"replace_file"})
        out.push_back(MergeOption{QString::fromUtf16(strategy), std::nullopt, true, std::nullopt});
    return out;
}

// "attach_file" and "replace_file" give false, as does a strategy not named here. A new strategy
// that changes data has to be added by name.
bool MergeOption::touchesData() const { return strategy == u"fill_missing" || strategy == u"replace_data"; }

// A subset of touchesData(): "fill_missing" touches the data too but is not counted as
// destructive.
bool MergeOption::isDestructive() const { return strategy == u"replace_data"; }

// ---- DuplicatesResponse / MergeResult -----------------------------------------------

namespace {

template <typename V>
DuplicatesResponse readDuplicatesResponse(const V& json)
{
    return json::readRecord("DuplicatesResponse", [&] {
        DuplicatesResponse r;
        // Goes through the list reader, so the candidates arrive already sorted, and a value of
        // the wrong type fails the whole answer instead of passing as "no duplicates".
        r.duplicates = DuplicateCandidate::listFromJson(at(json, "duplicates"));
        r.mergeOptions = MergeOption::listFromJson(at(json, "merge_options"));
        return r;
    });
}

} // namespace

DuplicatesResponse DuplicatesResponse::fromJson(const Json& json) { return readDuplicatesResponse(json); }
DuplicatesResponse DuplicatesResponse::fromJson(const JsonView& json) { return readDuplicatesResponse(json); }

namespace {

template <typename V>
MergeResult readMergeResult(const V& json)
{
    return json::readRecord("MergeResult", [&] {
        MergeResult r;
        // Each part is read only when it is an object; otherwise its field stays unset and the
        // read goes on. Callers must therefore test each optional before using it.
        if (const auto import = at(json, "import"); import && import->is_object())
            r.import = DocumentImport::fromJson(*import);
        if (const auto document = at(json, "document"); document && document->is_object())
            r.document = ImportedDocument::fromJson(*document);
        if (const auto target = at(json, "target_import"); target && target->is_object())
            r.targetImport = DocumentImport::fromJson(*target);
        // Status and error are read independently, so either may be set without the other.
        if (const auto push = at(json, "brevalund"); push && push->is_object()) {
            r.brevalundStatus = textAt(*push, "status");
            r.brevalundError = textAt(*push, "error");
        }
        return r;
    });
}

} // namespace

MergeResult MergeResult::fromJson(const Json& json) { return readMergeResult(json); }
MergeResult MergeResult::fromJson(const JsonView& json) { return readMergeResult(json); }

QString MergeResult::targetLabel() const
{
    // The document comes first if both targets are set. For an import, the number read from it
    // beats the file name: "scan.pdf" with number "F-17" gives "F-17", and with an empty number
    // "scan.pdf".
    if (document)
        return document->shortLabel();
    if (targetImport) {
        if (targetImport->extracted && hasContent(targetImport->extracted->number))
            return *targetImport->extracted->number;
        return targetImport->originalName;
    }
    return {};
}

} // namespace kv
