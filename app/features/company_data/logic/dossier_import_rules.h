#pragma once
// The dossier import dialog without its widgets: what it holds, the state that follows from it,
// when Import may run, and the lines of the service's report as the preview shows them.
//
// The service does all the checking and writing; the dialog only sends the file twice (a dry
// run, then the commit) and reads the counts and line errors of the answer.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv::dossier_import {

// What can be imported, in the order the choice shows them.
const QStringList& kinds(); // "accounts", "third-parties", "entries"
inline const QString& defaultKind() { return kinds().front(); }

// The first errors of a report are listed one by one; the rest are only counted.
inline constexpr int kListedErrors = 12;

struct ImportState {
    QString kind = defaultKind();
    std::optional<QString> fileName; // the picked file, as the user knows it
    std::optional<Json> report;      // the last check, import or refusal that listed errors
    bool updateExisting = false;
    bool busy = false;
    bool committing = false; // the running request is the import itself
    std::optional<QString> error;
    std::optional<QString> done;

    // A new file or another kind: what was read of the previous file no longer applies. The
    // update flag is the user's choice and stays.
    void reset();
};

enum class ImportStage {
    noFile,
    checking,
    previewWithErrors,
    previewNothingToDo,
    previewReady,
    importing,
    done,
};
ImportStage stageOf(const ImportState& state);

// The error objects of a report ("errors" entries that are objects).
std::vector<Json> errorsOf(const Json& report);
// Whether the report has something to write: entries for "entries", records to create or
// update for the other kinds.
bool hasWork(const QString& kind, const Json& report);
bool canImport(const ImportState& state);

// The body of a refused request when it lists errors: shown as a report.
std::optional<Json> refusalReport(const std::optional<Json>& body);

// "Ligne 4 : montant illisible (12,3x)": the line only when it is not 0, the value only when
// it is not empty.
QString errorLine(const Json& error);

struct SummaryLine {
    QString text;
    bool error = false; // the count of errors, in the error colour
};
// The preview's lines under its heading, in order.
std::vector<SummaryLine> summaryLines(const QString& kind, const Json& report);
QString previewTitle(const std::optional<QString>& fileName);

// The help text of a kind and its label.
QString kindLabel(const QString& kind);
QString kindHelp(const QString& kind);
// "modele-" + kind + ".csv".
QString templateFileName(const QString& kind);

} // namespace kv::dossier_import
