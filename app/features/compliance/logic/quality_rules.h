#pragma once
// How the data-quality report reads: the tone of its score, where each check leads, which
// details a check has worth unfolding, and the lines those details make. Texts come from the
// catalogues; amounts and dates follow the formats the caller hands in.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "features/documents/logic/document_details_rules.h"
#include "models/data_quality.h"
#include "util/decimal.h"
#include "util/formats.h"
#include "util/tone.h"

namespace kv::quality {

enum class Filter { all, open, ok };

// Green from nine tenths of the checks, amber from six tenths, red below; a report of no
// checks at all is red (nothing was shown to be in order).
Tone scoreTone(std::int64_t score, std::int64_t total);
double scoreRatio(std::int64_t score, std::int64_t total);

// Green for "ok", amber for "warning", blue for any other word.
Tone severityTone(const QString& severity);
QString severityIcon(const QString& severity);

// The workspace tab a check is fixed in (by tab id), none for the duplicates and for codes
// the client does not know.
std::optional<QString> tabOf(const QString& code);
// The name of the action key ("quality.action." + name): the tab's own word, or "duplicates".
std::optional<QString> actionOf(const QString& code);
inline bool opensDuplicates(const QString& code) { return code == u"document_duplicates"; }

struct Lists {
    std::vector<QualityCheck> open;
    std::vector<QualityCheck> ok;
    std::vector<QualityCheck> shown(Filter filter) const;
};
Lists listsOf(const QualityReport& report);

// A check's title, and the explanation under it; a code the client does not know gets a title
// and a hint of its own kind rather than its keys.
QString titleOf(const QualityCheck& check);
QString hintOf(const QualityCheck& check);

// Whether unfolding the check shows anything: an error, samples, or a telling value (one that
// is set and does not read "0") beyond the year, the date and the Peppol identity.
bool hasDetail(const Json& detail);

// The number a detail value stands for: a number as sent, else its text read as one, else 0.
Decimal numberOf(const Json& value);

struct Formats {
    docdetails::AmountFormat amounts;
    DateFormat dates;

    static Formats current();
    QString amount(const Json& value) const;
    // An ISO date or date-time shown with the date pattern, without moving it between zones; a
    // text that is no date comes back as it is.
    QString date(const QString& text) const;
};

// One sample entry of a check's details as one line of its fields, joined by " · ".
QString sampleLine(const Json& sample, const Formats& formats);

// The service's details are free: a detail of thousands of keys or samples unfolds its first
// ones only (the sample's heading counts the lines shown, its "first n" stays true).
inline constexpr qsizetype kMostFacts = 24;
inline constexpr qsizetype kMostSamples = 20;
// The report's cards, a widget each, stop there; a line counts the checks left out.
inline constexpr std::size_t kMostCards = 100;

struct DetailLines {
    std::optional<QString> error;
    QStringList facts;   // joined by " · " into one line
    QStringList samples; // one line each
};
DetailLines detailLines(const Json& detail, const Formats& formats);

} // namespace kv::quality
