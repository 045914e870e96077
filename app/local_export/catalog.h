#pragma once
// The device's own catalogue of the 25 export types the service offers for a dossier: the
// group, whether the type takes a period or belongs to one fiscal year, its extra parameters
// and the folder of the full dossier archive that receives its PDF. The codes, groups and
// parameter names are the service's own. Shared by the interface and the export worker.
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace kv {

struct ExportType {
    std::string_view code;
    std::string_view group;
    bool dated = false;
    bool yearly = false;
    std::array<std::string_view, 2> params{}; // at most two; empty views unused
    std::string_view folder;

    QString codeText() const { return QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())); }
    QString folderText() const { return QString::fromLatin1(folder.data(), static_cast<qsizetype>(folder.size())); }
};

extern const std::array<ExportType, 25> exportTypes;

// The row of exactly this code (case-sensitive, no trimming); nothing for any other text,
// "full-dossier" and "documents-zip" included.
std::optional<ExportType> exportTypeOf(const QString& code);

// Whether the device generates this type; the others only come from a kept server copy.
bool generatedOnDevice(const QString& code);
// The reason word given when a type can be served neither way: "bnb_mapping",
// "intracom_data", "audit_log", "all_years", else "not_cached".
QString unavailableReasonOf(const QString& code);

} // namespace kv
