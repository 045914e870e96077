#pragma once
// The duplicate resolver's comparison without a widget: the two records put side by side
// (an import, a candidate, or a document seen as a candidate), what each field compares as,
// whether it differs and how it reads; and the merge choices the resolver offers in each mode,
// with the body a merge of an import sends.
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "features/documents/logic/document_details_rules.h"
#include "models/document_import.h"
#include "models/duplicate_candidate.h"
#include "services/endpoints/document_imports.h"
#include "util/formats.h"

namespace kv {

// The compared fields, in the order the table shows them.
const QStringList& duplicateComparedFields();

// What a field compares as: a normalised text, a calendar date, a whole number (cents, a line
// count) or a flag; none when the record does not know it.
using DuplicateRaw = std::optional<std::variant<QString, QDate, std::int64_t, bool>>;

// One compared record.
struct DuplicateSide {
    QString title;
    QString subtitle;
    QString kind = QStringLiteral("other"); // "pdf", "image", "xml", "zip", "other"
    bool hasFile = false;
    std::optional<QString> fileUrl;
    std::optional<QString> thumbnailUrl;
    bool pdfGenerated = false;
    std::optional<std::int64_t> importId;
    std::optional<QString> counterpartyName;
    std::optional<QString> counterpartyVat;
    std::optional<QString> number;
    std::optional<QDateTime> date;
    std::optional<QDateTime> dueDate;
    std::optional<QString> communication;
    std::optional<JsonNumber> net;
    std::optional<JsonNumber> vat;
    std::optional<JsonNumber> gross;
    QString currency = QStringLiteral("EUR");
    std::optional<std::int64_t> lines;
    std::optional<QString> status;
    bool unvalidated = false;
    QString origin;
    bool locked = false;

    static DuplicateSide fromImport(const DocumentImport& documentImport);
    // Titled `title`, else by the candidate's type.
    static DuplicateSide fromCandidate(const DuplicateCandidate& candidate,
                                       const std::optional<QString>& title = std::nullopt);

    // Blanks, ".", "-", "/" and "+" removed, then lower case; a missing text is empty.
    static QString norm(const std::optional<QString>& text);
    DuplicateRaw raw(const QString& field) const;
    // The text shown for a field; "-" for an empty value.
    QString display(const QString& field, const docdetails::AmountFormat& amounts, const DateFormat& dates) const;
    QString display(const QString& field) const;
};

// Never different when either side does not know the field, or when both are texts and one is
// empty; otherwise different when the compared values are not equal.
bool duplicateDiffers(const DuplicateSide& left, const DuplicateSide& right, const QString& field);
// The fields that differ, in table order.
QStringList duplicateDifferingFields(const DuplicateSide& left, const DuplicateSide& right);

// ---- merge choices ------------------------------------------------------------------------

enum class DuplicateResolverMode { importMode, documentMode };

// The options the merge menu lists: the service's when it sent some; else the two merges
// between documents ("attach_file", "fill_missing"), or for an import the four defaults.
// Document mode merges documents only: its path takes document ids, so an import candidate's
// id would name an unrelated document. Such a candidate has no option at all.
std::vector<MergeOption> duplicateEffectiveOptions(DuplicateResolverMode mode, const std::vector<MergeOption>& options,
                                                   bool candidateIsDocument = true);

// The text of a strategy: its catalogue text, else the service's label, else the word.
QString mergeStrategyLabel(const MergeOption& option);
// Why an option cannot be picked: "imports.merge.unavailable" without a reason, else the
// reason's catalogue text, else the reason as sent.
QString mergeUnavailableReason(const MergeOption& option);

// The body of an import's merge into `candidate`: "keep_lines" only for a strategy that changes
// data, "push_to_brevalund" only when the candidate lives in the sibling product.
ImportMerge importMergeFor(const DuplicateCandidate& candidate, const MergeOption& option, const QString& keepLines,
                           bool pushToBrevalund);

} // namespace kv
