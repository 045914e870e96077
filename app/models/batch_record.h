#pragma once
// What the service says about one document batch (a ZIP archive or a print PDF it gathers
// from selected rows), read once per answer. The counters come from a loose JSON map: a value
// that no batch can hold (NaN, infinite, negative, beyond what JSON carries exactly) counts as
// 0, so a bad answer can never show a negative count or push the progress past its end.
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "models/json_read.h"

namespace kv {

// The largest counter taken as it stands: the last integer a JSON number holds exactly.
inline constexpr std::int64_t kMaxBatchCount = (std::int64_t{1} << 53) - 1;

// A counter of the batch: a number (a fraction cut toward zero) or a numeric text; anything
// else, and every value outside 0..kMaxBatchCount, is 0.
std::int64_t batchCount(const Json* value);

struct BatchSkip {
    QString label;  // "label", else "item"
    QString reason; // the service's word, empty when absent
};

struct BatchRecord {
    QString token;  // empty until created
    QString status; // "queued" when absent
    std::int64_t total = 0;
    std::int64_t done = 0;
    std::int64_t added = 0;
    std::int64_t pages = 0;
    std::int64_t fileSize = 0;
    QString fileName; // the service's name, not yet cleaned for the file system
    QList<BatchSkip> skipped;
    std::int64_t skippedCount = 0;
    std::optional<QString> errorCode;

    // `itemCount` stands in for an absent "total"; `print` chooses the default file name.
    static BatchRecord read(const Json& answer, qsizetype itemCount, bool print);

    bool inProgress() const { return status == QLatin1String("queued") || status == QLatin1String("running"); }
    bool ready() const { return status == QLatin1String("ready"); }
    bool failed() const { return !inProgress() && !ready(); }
    // done / total within 0..1; none while queued or with nothing to count (the bar moves).
    std::optional<double> progress() const;
};

// The size of a ZIP in megabytes (1,048,576 bytes): one decimal below 10 MB, none from there on
// ("9.5", "10.0" for 10,485,759 bytes, "10" for 10,485,760).
QString batchMegabytes(std::int64_t bytes);

} // namespace kv
