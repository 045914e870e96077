#pragma once
// What the data and security panes make of the service's raw answers: the access log's cells,
// the integrity chain's values, the backups' size, the GDPR file's name and bytes, the bank
// import's statement lines and the migration report's lines. Texts by key in the current
// language; a code the catalogues lack is shown as sent.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "models/json_read.h"
#include "util/appearance.h"

namespace kv {

// ---- access log ---------------------------------------------------------------------------

// One line for what was accessed: a text (a JSON text decoded first), a list joined by ", ",
// an object's members "<label> <value>" joined by " · ", fixed French labels for the known
// members; empty for nothing worth showing.
QString accessSubjectLabel(const Json* subject);
// "fd.access.action.<code>", or the code itself when the catalogues lack it.
QString accessActionLabel(const Json* action);
// The access's time on the user's zone in the language's date pattern and " HH:mm"; "-" when
// it does not read.
QString accessWhen(const Json* createdAt, const QString& language, const QString& zone);
// "user", else "email", else "-".
QString accessWho(const Json& row);

// ---- integrity, backups ---------------------------------------------------------------------

// Only a JSON true is an intact chain.
bool integrityOk(const Json& answer);
// A chain's value as sent, cut to 16 characters and "..." when longer.
QString chainValue(const Json& value);
// "Entry {ref}: {reason}" per broken link, the reason's code itself when not in the catalogues.
QStringList integrityBrokenLines(const Json& answer);
// "total_size" in mebibytes with one decimal and a point whatever the language, then " Mo".
QString backupsSize(const Json& answer);

// ---- GDPR export ------------------------------------------------------------------------------

// "rgpd_<name>_<yyyy-MM-dd>.json", every run of characters other than ASCII letters, digits,
// "_" and "-" made one "_".
QString gdprFileName(const QString& partyName, QDate today);
// The answer as the user keeps it: two-space indent, members in the order received, UTF-8
// without a byte-order mark.
QByteArray gdprFileBytes(const Json& answer);

// ---- bank file import -------------------------------------------------------------------------

// A statement's control fails only when "balance_ok" or "trailer_ok" is false.
bool statementFailed(const Json& statement);
struct StatementLine {
    QString label;
    QString value;
    bool failed = false;
};
StatementLine statementLine(const Json& statement, NumberFormatStyle style, const QString& language);

// ---- migration --------------------------------------------------------------------------------

inline constexpr int kMigrationErrorsShown = 30;
// The count lines ("fd.mig.stat.<key>", value) of the keys the report holds, in their order.
std::vector<std::pair<QString, QString>> migrationCounts(const Json& report);
// "Line {line}: {code} ({value})" for the first 30 rejected lines.
QStringList migrationErrorLines(const Json& report);
// Whether the report holds any rejected line (the import is refused until none).
bool migrationHasErrors(const Json& report);
bool migrationCommitted(const Json& report);

} // namespace kv
