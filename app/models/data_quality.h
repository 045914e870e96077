#pragma once
// A dossier's data-quality report and the document pairs suspected to be duplicates.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/document.h"
#include "models/json_read.h"

namespace kv {

// One named check of the report. The service may send codes the view does not
// know yet; the record keeps any code.
struct QualityCheck {
    QString code;
    QString severity = QStringLiteral("ok"); // "ok", "warning"; the view shows other words as information
    std::int64_t count = 0;                  // affected items
    Json detail = Json::object();            // free details: "error", "sample", "fiscal_year", "as_of", ...

    static QualityCheck fromJson(const Json& json);
    static QualityCheck fromJson(const JsonView& json);

    bool isOk() const { return severity == u"ok"; }
};

struct QualityReport {
    std::optional<QDateTime> checkedAt;
    std::int64_t score = 0; // checks that pass
    std::int64_t total = 0; // checks run
    std::vector<QualityCheck> checks;

    static QualityReport fromJson(const Json& json);
    static QualityReport fromJson(const JsonView& json);
};

// Two documents the service suspects to be the same.
struct DuplicatePair {
    ImportedDocument a;
    ImportedDocument b;
    std::int64_t score = 0; // likeness in percent, 0..100
    QStringList reasons;    // reason codes

    static DuplicatePair fromJson(const Json& json);
    static DuplicatePair fromJson(const JsonView& json);
};

} // namespace kv
