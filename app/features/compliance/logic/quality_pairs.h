#pragma once
// The words of the duplicate pairs the data-quality report suspects: the likeness badge, one
// line per document, the reasons, the document the resolver compares against, and what the
// user is told once a pair was settled.
#include <QString>
#include <QStringList>

#include "features/compliance/logic/quality_rules.h"
#include "features/documents/logic/duplicate_labels.h"
#include "models/data_quality.h"
#include "models/duplicate.h"

namespace kv::quality {

// "exact" from 90 % up, "probable" below: the level the badge takes its tone from.
QString pairLevel(std::int64_t score);
DuplicateLevelTone pairTone(std::int64_t score);
QString pairScoreText(std::int64_t score);

// Short label, the party when it says more, the gross amount (0 when missing) and the date.
QString pairDocumentLabel(const ImportedDocument& document, const Formats& formats);
// The reasons' texts joined by " · "; empty without reasons.
QString pairReasonsLine(const QStringList& reasons);

// Document b as the candidate document a is compared against.
DuplicateCandidate pairCandidate(const DuplicatePair& pair);

// What the user reads after a merge (the target, else document b) or a dismissal.
QString pairMergedMessage(const MergeResult& result, const DuplicatePair& pair);
QString pairDismissedMessage(const DuplicatePair& pair);

} // namespace kv::quality
