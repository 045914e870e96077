#include "features/documents/logic/imports_to_validate.h"

#include <QStringList>

#include <algorithm>
#include <set>

#include "l10n/strings.h"
#include "l10n/word_text.h"
#include "util/user_time.h"

namespace kv::pendingimports {

using namespace Qt::StringLiterals;

QString engineLabel(const QString& engine) { return wordText(u"imports.engine."_s, engine); }

std::optional<QDate> dayOf(const DocumentImport& imp, const QString& zone)
{
    if (imp.extracted && imp.extracted->date)
        return imp.extracted->date->date();
    if (imp.createdAt)
        return UserTime::wallIn(zone, *imp.createdAt).date();
    return std::nullopt;
}

std::optional<QString> directionOf(const DocumentImport& imp)
{
    if (imp.suggestedDirection)
        return imp.suggestedDirection;
    if (imp.extracted && imp.extracted->direction)
        return imp.extracted->direction;
    return std::nullopt;
}

std::vector<DocumentImport> filter(const std::vector<DocumentImport>& imports, const std::optional<QString>& type,
                                   const QString& search)
{
    const QString wanted = search.trimmed().toLower();
    std::vector<DocumentImport> out;
    for (const auto& imp : imports) {
        if (type == u"credit"_s && (!imp.extracted || imp.extracted->documentType != u"credit_note"_s))
            continue;
        if (type == u"receipts"_s && (!imp.extracted || imp.extracted->documentType != u"receipt"_s))
            continue;
        if ((type == u"sale"_s || type == u"purchase"_s) && directionOf(imp) != type)
            continue;
        if (!wanted.isEmpty()) {
            QStringList parts{imp.originalName};
            if (imp.extracted) {
                if (imp.extracted->counterparty.name)
                    parts << *imp.extracted->counterparty.name;
                if (imp.extracted->number)
                    parts << *imp.extracted->number;
            }
            if (!parts.join(u' ').toLower().contains(wanted))
                continue;
        }
        out.push_back(imp);
    }
    return out;
}

std::vector<DuplicateCandidate> dismissedBetween(const DocumentImport& compared, const DocumentImport& returned)
{
    std::set<QString> kept;
    for (const auto& c : returned.duplicates)
        kept.insert(c.type + u':' + QString::number(c.id));
    std::vector<DuplicateCandidate> out;
    for (const auto& c : compared.duplicates)
        if (!kept.count(c.type + u':' + QString::number(c.id)))
            out.push_back(c);
    return out;
}

AfterReview afterReview(std::int64_t importId, const ImportReviewOutcome& outcome)
{
    AfterReview after;
    if (outcome.deleted) {
        after.kind = AfterReview::Kind::deleted;
        after.messageKey = u"imports.deleted_snack"_s;
        return after;
    }
    if (outcome.merged) {
        after.kind = AfterReview::Kind::merged;
        after.messageKey = u"imports.merge.merged_snack"_s;
        const QString label = outcome.merged->targetLabel();
        after.ref = label.isEmpty() ? u"#"_s : label;
        after.success = true;
        after.reloadDocuments = true;
        if (outcome.merged->brevalundStatus == u"error"_s)
            after.pushFailedText = outcome.merged->brevalundError.value_or(QString());
        after.refetchImport = !outcome.merged->import || outcome.merged->import->id != importId;
        return after;
    }
    if (outcome.saved) {
        after.kind = AfterReview::Kind::saved;
        after.messageKey = u"imports.saved_snack"_s;
        return after;
    }
    after.kind = AfterReview::Kind::validated;
    after.success = true;
    after.reloadDocuments = true;
    if (!outcome.validated)
        return after;
    const ImportValidationResult& result = *outcome.validated;
    after.refetchImport = result.import.id != importId;
    if (result.brevalund.locked || result.brevalund.status == u"locked"_s) {
        after.messageKey = u"imports.validated_locked_snack"_s;
    } else if (result.entry && !result.entry->reference.isEmpty()) {
        after.messageKey = u"imports.validated_booked_snack"_s;
        after.ref = result.entry->reference;
    } else {
        after.messageKey = u"imports.validated_snack"_s;
    }
    if (result.brevalund.status == u"error"_s)
        after.pushFailedText = QString();
    return after;
}

} // namespace kv::pendingimports
