#include "models/duplicate.h"

#include <algorithm>

namespace kv {

using namespace json;

namespace {

std::optional<QString> textAt(const Json& obj, std::string_view key) { return strOrNull_(at(obj, key)); }

bool hasContent(const std::optional<QString>& t) { return t && !t->isEmpty(); }

// An amount sent flat ("amount_net") or inside "totals" ("net"); none when neither is.
std::optional<JsonNumber> amountOf(const Json& json, std::string_view flatKey, std::string_view totalsKey)
{
    if (const Json* flat = at(json, flatKey))
        return num_(flat);
    if (const Json* totals = at(json, "totals"); totals && totals->is_object())
        if (const Json* v = at(*totals, totalsKey))
            return num_(v);
    return std::nullopt;
}

// The reason codes in their text form; a value that is no list fails the read.
QStringList reasonsOf(const Json& json)
{
    QStringList out;
    const Json* list = listOrNone(json, "reasons");
    if (!list)
        return out;
    for (const Json& e : *list) {
        QString text = textOf(&e);
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

// Absent is nothing; a value that is no list fails the read under `key`.
const Json* listValue(const Json* value, std::string_view key)
{
    if (absent(value))
        return nullptr;
    if (!value->is_array())
        fail(key, "a list");
    return value;
}

} // namespace

// ---- DuplicateCounterparty ----------------------------------------------------------

DuplicateCounterparty DuplicateCounterparty::fromJson(const Json& json)
{
    return json::readRecord("DuplicateCounterparty", [&] {
        DuplicateCounterparty r;
        r.id = idOrNone(json, "id");
        r.name = textAt(json, "name");
        r.vatNumber = textAt(json, "vat_number");
        return r;
    });
}

// ---- DuplicateCandidate -------------------------------------------------------------

DuplicateCandidate DuplicateCandidate::fromJson(const Json& json)
{
    return json::readRecord("DuplicateCandidate", [&] {
        DuplicateCandidate r;
        r.type = textAt(json, "type").value_or(QStringLiteral("document"));
        r.id = int_(at(json, "id"));
        r.score = static_cast<int>(std::clamp<std::int64_t>(int_(at(json, "score")), 0, 100));
        r.level = textAt(json, "level").value_or(QStringLiteral("possible"));
        r.reasons = reasonsOf(json);
        r.label = textAt(json, "label");
        r.number = textAt(json, "number");
        if (const Json* date = at(json, "date"))
            r.date = dateOrNull_(date);
        else
            r.date = dateOrNull_(at(json, "document_date"));
        r.dueDate = dateOrNull_(at(json, "due_date"));
        if (auto party = mapOrNull_(at(json, "counterparty")))
            r.counterparty = DuplicateCounterparty::fromJson(*party);
        else
            r.counterparty = DuplicateCounterparty{std::nullopt, textAt(json, "third_party_name"), std::nullopt};
        r.amountNet = amountOf(json, "amount_net", "net");
        r.amountVat = amountOf(json, "amount_vat", "vat");
        r.amountGross = amountOf(json, "amount_gross", "gross");
        r.currency = textAt(json, "currency");
        r.communication = textAt(json, "communication");
        if (!r.communication)
            r.communication = textAt(json, "structured_communication");
        if (const Json* count = at(json, "lines_count"))
            r.linesCount = int_(count);
        else if (const Json* lines = at(json, "lines"); lines && lines->is_array())
            r.linesCount = static_cast<std::int64_t>(lines->size());
        r.status = textAt(json, "status");
        r.origin = textAt(json, "origin");
        const auto fileUrl = textAt(json, "file_url");
        const auto pdfUrl = textAt(json, "pdf_url");
        r.hasFile = bool_(at(json, "has_file")) || fileUrl || pdfUrl;
        r.fileUrl = fileUrl ? fileUrl : pdfUrl;
        r.thumbnailUrl = textAt(json, "thumbnail_url");
        r.pdfGenerated = strictBoolOrNone(json, "pdf_generated").value_or(false);
        r.booked = bool_(at(json, "booked")) || r.status == QStringLiteral("booked");
        r.brevalundDocumentId = idOrNone(json, "brevalund_document_id");
        r.locked = bool_(at(json, "accountant_locked")) || bool_(at(json, "locked"));
        return r;
    });
}

std::vector<DuplicateCandidate> DuplicateCandidate::listFromJson(const Json* value)
{
    std::vector<DuplicateCandidate> out;
    const Json* list = listValue(value, "duplicates");
    if (!list)
        return out;
    for (const Json& e : *list)
        if (e.is_object())
            out.push_back(fromJson(e));
    std::stable_sort(out.begin(), out.end(),
                     [](const DuplicateCandidate& a, const DuplicateCandidate& b) { return a.score > b.score; });
    return out;
}

DuplicateCandidate DuplicateCandidate::fromDocument(const ImportedDocument& document, int score,
                                                    const QStringList& reasons)
{
    // An empty address is no address, as when a candidate is read from the service.
    const std::optional<QString> pdfUrl = hasContent(document.pdfUrl) ? document.pdfUrl : std::nullopt;
    std::optional<QString> fileUrl = pdfUrl;
    if (!fileUrl) {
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
    r.score = score;
    r.reasons = reasons;
    r.level = QStringLiteral("probable");
    r.label = document.shortLabel();
    r.number = document.number;
    r.date = document.documentDate;
    r.dueDate = document.dueDate;
    r.counterparty = DuplicateCounterparty{std::nullopt, document.thirdPartyName, document.thirdPartyVat};
    r.amountNet = document.amountNet;
    r.amountVat = document.amountVat;
    r.amountGross = document.amountGross;
    r.currency = document.currency;
    r.communication = document.communication;
    r.linesCount = static_cast<std::int64_t>(document.lines.size());
    r.status = document.status;
    r.origin = document.origin;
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
    if (hasContent(number))
        return *number;
    if (hasContent(label))
        return *label;
    if (hasContent(counterparty.name))
        return *counterparty.name;
    return u'#' + QString::number(id);
}

// ---- MergeOption --------------------------------------------------------------------

MergeOption MergeOption::fromJson(const Json& json)
{
    return json::readRecord("MergeOption", [&] {
        MergeOption r;
        r.strategy = textAt(json, "strategy").value_or(QString());
        r.label = textAt(json, "label");
        r.available = bool_(at(json, "available"), true);
        r.reason = textAt(json, "reason");
        return r;
    });
}

std::vector<MergeOption> MergeOption::listFromJson(const Json* value)
{
    std::vector<MergeOption> out;
    const Json* list = listValue(value, "merge_options");
    if (!list)
        return out;
    for (const Json& e : *list) {
        if (!e.is_object())
            continue;
        MergeOption option = fromJson(e);
        if (!option.strategy.isEmpty())
            out.push_back(std::move(option));
    }
    return out;
}

std::vector<MergeOption> MergeOption::defaults()
{
    std::vector<MergeOption> out;
    for (const char16_t* strategy : {u"attach_file", u"fill_missing", u"replace_data", u"replace_file"})
        out.push_back(MergeOption{QString::fromUtf16(strategy), std::nullopt, true, std::nullopt});
    return out;
}

bool MergeOption::touchesData() const { return strategy == u"fill_missing" || strategy == u"replace_data"; }

bool MergeOption::isDestructive() const { return strategy == u"replace_data"; }

// ---- DuplicatesResponse / MergeResult -----------------------------------------------

DuplicatesResponse DuplicatesResponse::fromJson(const Json& json)
{
    return json::readRecord("DuplicatesResponse", [&] {
        DuplicatesResponse r;
        r.duplicates = DuplicateCandidate::listFromJson(at(json, "duplicates"));
        r.mergeOptions = MergeOption::listFromJson(at(json, "merge_options"));
        return r;
    });
}

MergeResult MergeResult::fromJson(const Json& json)
{
    return json::readRecord("MergeResult", [&] {
        MergeResult r;
        if (auto import = mapOrNull_(at(json, "import")))
            r.import = DocumentImport::fromJson(*import);
        if (auto document = mapOrNull_(at(json, "document")))
            r.document = ImportedDocument::fromJson(*document);
        if (auto target = mapOrNull_(at(json, "target_import")))
            r.targetImport = DocumentImport::fromJson(*target);
        if (const Json* push = at(json, "brevalund"); push && push->is_object()) {
            r.brevalundStatus = textAt(*push, "status");
            r.brevalundError = textAt(*push, "error");
        }
        return r;
    });
}

QString MergeResult::targetLabel() const
{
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
