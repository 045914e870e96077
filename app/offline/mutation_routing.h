#pragma once
// Which writes may be queued while the service cannot be reached, and how: the dossier, the
// resource, the operation, the record and the push order of each. A write this table does
// not know needs a connection. The same table gives each resource's path segment (where its
// lists are cached) and the fields through which records point at records of another
// resource (where temporary ids must be carried).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "models/json_tools.h"

namespace kv {

// A write that may be queued; its fields become the keys of the same names of the queued
// change ("parent_id" for parentId).
struct OutboxRoute {
    QString company;                      // the dossier's token, as it stands in the path
    QString resource;                     // "accounts", "entries", "document_lines", "company_settings", ...
    QString op;                           // "create", "update", "delete" or "action"
    int priority = 0;                     // lower is pushed first
    std::optional<std::int64_t> id;       // the record the path addresses
    std::optional<std::int64_t> parentId; // the document of a document line
    std::optional<QString> action;        // "entry", "invoice", "book", "ignore", "restore"

    bool operator==(const OutboxRoute&) const = default;
};

// A resource written through the generic paths: POST on its collection, PATCH or PUT on a
// record, DELETE of a record, each allowed or not.
struct OutboxResource {
    QString name;
    QString segment;
    int priority = 0;
    bool create = false;
    bool update = false;
    bool remove = false;
};

// The generic resources, in the order they are matched.
const std::vector<OutboxResource>& outboxResources();

// For each resource that others point to, the fields holding such a pointer.
const std::vector<std::pair<QString, QStringList>>& resourceForeignKeys();
// Every name of that table.
const JsonKeys& allForeignKeys();

// The route of a write, or none when it needs a connection. The method is compared in upper
// case; the path is relative to the service root. No body (none or JSON null) is fine; a
// body that is no JSON object gives none: a caller with a form (an upload) passes it as a
// non-object value.
std::optional<OutboxRoute> classifyMutation(const QString& method, const QString& path,
                                            const std::optional<Json>& body = std::nullopt);

// The path segment under which a resource's lists live: the table's, else the name with "_"
// as "-" ("bank_transactions" gives "bank-transactions"). A "-" in the name reads as "_".
QString segmentOfResource(const QString& resource);

// The token of a dossier path (/companies/{token} or below it), or none.
std::optional<QString> companyOfPath(const QString& path);
// What follows the token in a dossier path ("/journals/12"); empty when nothing does or the
// path is no dossier path.
QString subPathOf(const QString& path);

} // namespace kv
