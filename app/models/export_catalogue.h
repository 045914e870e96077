#pragma once
// The catalogue of exports the service can produce for a dossier.
//
// The service answers in one of two forms: the current one, a list of full
// definitions under "catalog", and an older one, a bare list of type codes under
// "types", which the reader completes from a fixed table. The exports view also
// feeds the reader a current-form catalogue it builds from the local export types.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv {

// What a catalogue keeps of an answer of any length, since the exports screen makes a row, a
// chip, a field or a menu entry of each: the first ones, the rest left out.
inline constexpr std::size_t kMaxExportDefinitions = 200;
inline constexpr std::size_t kMaxExportFormats = 8;
inline constexpr std::size_t kMaxExportParams = 20;
inline constexpr std::size_t kMaxExportOptions = 500;

// One parameter the user may set for an export.
struct ExportParam {
    QString code;                          // parameter name sent with the request
    QString type = QStringLiteral("text"); // "select", "text", "enum", "date", "integer", "string"
    std::optional<QString> label;          // none: the view falls back to a translation or the code
    QStringList options;
    std::optional<QString> defaultValue;
    bool required = false;

    // Takes any value: a bare value is a text parameter of that code.
    static ExportParam fromJson(const Json& value);
    static ExportParam fromJson(const JsonView& value);

    bool isSelect() const { return !options.isEmpty(); }
    bool isDate() const { return type == u"date" || code.endsWith(u"_date"); }
};

// One export type.
struct ExportDefinition {
    QStringList formats; // lower-case: "pdf", "xlsx", "csv"
    QString code;        // "journals", "trial-balance", ...
    QString label;
    QString description;
    QString group = QStringLiteral("data"); // "books", "statements", "vat", "third_parties", "assets", "data"
    bool dated = false;                     // the request carries the chosen from and to dates
    std::vector<ExportParam> params;

    static ExportDefinition fromJson(const Json& json);
    static ExportDefinition fromJson(const JsonView& json);

    bool hasPdf() const { return formats.contains(u"pdf"); }
    QString defaultFormat() const;
};

struct ExportCatalog {
    std::vector<ExportDefinition> definitions;
    bool legacy = false; // built from the older form; the exports view says so

    static ExportCatalog fromJson(const Json& answer);
    static ExportCatalog fromJson(const JsonView& answer);

    // In catalogue order; a group word outside the six known ones counts as "data".
    std::vector<ExportDefinition> inGroup(const QString& group) const;
    std::optional<ExportDefinition> byCode(const QString& code) const;
};

} // namespace kv
