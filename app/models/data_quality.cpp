#include "models/data_quality.h"

#include <algorithm>

namespace kv {

using namespace json;

namespace {

// A side of a pair that the service left out still shows as a (blank) document.
ImportedDocument documentOrBlank(const Json& json, std::string_view key)
{
    return ImportedDocument::fromJson(mapOrNull_(at(json, key)).value_or(Json::object()));
}

} // namespace

QualityCheck QualityCheck::fromJson(const Json& json)
{
    return json::readRecord("QualityCheck", [&] {
        QualityCheck c;
        c.code = textOr(json, "code");
        c.severity = textOr(json, "severity", QStringLiteral("ok"));
        c.count = int_(at(json, "count"));
        c.detail = mapOrEmpty(json, "detail");
        return c;
    });
}

QualityReport QualityReport::fromJson(const Json& json)
{
    return json::readRecord("QualityReport", [&] {
        QualityReport r;
        // The moment of the checks is only a caption: one that is not a date text is left
        // out, the checks still show.
        if (const Json* at_ = at(json, "checked_at"); at_ && at_->is_string())
            r.checkedAt = parseIsoDate(textOf(at_));
        r.score = int_(at(json, "score"));
        r.total = int_(at(json, "total"));
        r.checks = objectList<QualityCheck>(json, "checks");
        return r;
    });
}

DuplicatePair DuplicatePair::fromJson(const Json& json)
{
    return json::readRecord("DuplicatePair", [&] {
        DuplicatePair p;
        p.a = documentOrBlank(json, "a");
        p.b = documentOrBlank(json, "b");
        p.score = std::clamp<std::int64_t>(int_(at(json, "score")), 0, 100);
        if (const Json* reasons = listOrNone(json, "reasons")) {
            for (const Json& e : *reasons) {
                const QString reason = textOf(e);
                if (!reason.isEmpty())
                    p.reasons << reason;
            }
        }
        return p;
    });
}

} // namespace kv
