#pragma once
// Small routines wherever suspected duplicates are shown (the documents inbox, the imports,
// the resolver): the tone of a likeness level, the texts of the reasons the service gives and
// a one-line summary of a candidate.
#include <QString>
#include <QStringList>

#include "features/documents/logic/document_details_rules.h"
#include "models/duplicate_candidate.h"
#include "util/formats.h"

namespace kv {

// The palette role a level is drawn in; the widgets turn it into the theme's colour.
enum class DuplicateLevelTone { error, warning };

// "exact" is an error; every other level (none included) a warning.
DuplicateLevelTone duplicateLevelColor(const QString& level);

// The texts of reason codes, in their order: "same_amount" with "close_date" give one combined
// text placed first, a code given twice shows once, and a code without a text shows as its
// words ("_" as spaces).
QStringList duplicateReasonLabels(const QStringList& reasons);

// The short label, the party when it adds something, the gross amount with its currency and
// the date, joined by " · ". The amount and date follow `amounts` and `dates`.
QString describeDuplicate(const DuplicateCandidate& candidate, const docdetails::AmountFormat& amounts,
                          const DateFormat& dates);
// The same with the user's choices in force.
QString describeDuplicate(const DuplicateCandidate& candidate);

} // namespace kv
