#pragma once
// The route of a queued write (the dossier, the resource, the operation, the record and the
// push order), and how the engine reads a dossier's paths. Which writes may be queued is
// what the features declare (offline/offline_contract.h); a write none of them declares
// needs a connection.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "models/dossier_token.h"
#include "models/json_tools.h"

namespace kv {

// A write that may be queued; its fields become the keys of the same names of the queued
// change ("parent_id" for parentId).
struct OutboxRoute {
    DossierToken company;                 // the dossier's token, as it stands in the path
    QString resource;                     // "accounts", "entries", "document_lines", "company_settings", ...
    QString op;                           // "create", "update", "delete" or "action"
    int priority = 0;                     // lower is pushed first
    std::optional<std::int64_t> id;       // the record the path addresses
    std::optional<std::int64_t> parentId; // the document of a document line
    std::optional<QString> action;        // "entry", "invoice", "book", "ignore", "restore"

    bool operator==(const OutboxRoute&) const = default;
};

// The path segment under which a resource's lists live: the name with "_" as "-"
// ("bank_transactions" gives "bank-transactions"). A "-" in the name reads as "_".
QString segmentOfResource(const QString& resource);

// The token of a dossier path (/companies/{token} or below it), or none.
std::optional<QString> companyOfPath(const QString& path);
// What follows the token in a dossier path ("/journals/12"); empty when nothing does or the
// path is no dossier path.
QString subPathOf(const QString& path);

} // namespace kv
