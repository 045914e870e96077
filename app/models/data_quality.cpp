/*
 * Reads a dossier's quality report and its suspected duplicate pairs from JSON. The report's
 * reader builds a check from each entry of "checks", while the pair's reader hands both sides to
 * the document reader, so changes there affect pairs too.
 */
#include "models/data_quality.h"

#include <algorithm>

namespace kv {

using namespace json;

namespace {

// A side of a pair that the service left out still shows as a (blank) document.
template <typename V>
ImportedDocument documentOrBlank(const V& json, std::string_view key)
{
    return ImportedDocument::fromJson(objectOrNothing(at(json, key)));
}

} // namespace

namespace {

template <typename V>
QualityCheck readQualityCheck(const V& json)
{
    return json::readRecord("QualityCheck", [&] {
        QualityCheck c;
        c.code = textOr(json, "code");
        // isOk() compares this very word, so a check sent without a severity counts as passed.
        c.severity = textOr(json, "severity", QStringLiteral("ok"));
        c.count = int_(at(json, "count"));
        c.detail = mapOrEmpty(json, "detail");
        return c;
    });
}

} // namespace

QualityCheck QualityCheck::fromJson(const Json& json) { return readQualityCheck(json); }
QualityCheck QualityCheck::fromJson(const JsonView& json) { return readQualityCheck(json); }

namespace {

template <typename V>
QualityReport readQualityReport(const V& json)
{
    return json::readRecord("QualityReport", [&] {
        QualityReport r;
        // The moment of the checks is only a caption: one that is not a date text is left
        // out, the checks still show.
        if (const auto at_ = at(json, "checked_at"); at_ && at_->is_string())
            r.checkedAt = parseIsoDate(textOf(at_));
        // Score and total are taken as sent and not recounted from the checks, so they need not
        // agree with the list below.
        r.score = int_(at(json, "score"));
        r.total = int_(at(json, "total"));
        r.checks = objectList<QualityCheck>(json, "checks");
        return r;
    });
}

} // namespace

QualityReport QualityReport::fromJson(const Json& json) { return readQualityReport(json); }
QualityReport QualityReport::fromJson(const JsonView& json) { return readQualityReport(json); }

namespace {

template <typename V>
DuplicatePair readDuplicatePair(const V& json)
{
    return json::readRecord("DuplicatePair", [&] {
        DuplicatePair p;
        p.a = documentOrBlank(json, "a");
        p.b = documentOrBlank(json, "b");
        // Keeps the percentage in its range whatever arrives: 140 becomes 100 and -5 becomes 0.
        // The type is spelled out because std::clamp needs all three arguments to share one, and 0
        // and 100 are plain ints.
        p.score = std::clamp<std::int64_t>(int_(at(json, "score")), 0, 100);
        if (const auto reasons = listOrNone(json, "reasons")) {
            for (const auto& e : *reasons) {
                const QString reason = textOf(e);
                // Empty texts are dropped, so the list holds no blank reason.
                if (!reason.isEmpty())
                    p.reasons << reason;
            }
        }
        return p;
    });
}

} // namespace

DuplicatePair DuplicatePair::fromJson(const Json& json) { return readDuplicatePair(json); }
DuplicatePair DuplicatePair::fromJson(const JsonView& json) { return readDuplicatePair(json); }

} // namespace kv
