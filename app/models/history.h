#pragma once
// A dossier's audit views: the change history, the trash and the activity feed.
//
// These answers are read more leniently than the other records: every reader here
// takes any JSON value and none fails on a value of the wrong kind. Only a list
// field ("data" of a page or the trash, "changes" of a revision) holding something
// other than a list ends the read.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "models/json_read.h"

namespace kv {

// The history file's own readers; deliberately apart from the shared tolerant ones.
namespace history_json {

// An integer unchanged, another number cut toward zero, anything else parsed from
// its text; 0 when absent or unreadable.
std::int64_t int_(const Json* v);
std::int64_t int_(const JsonView& v);
// As int_, but none when absent or unreadable.
std::optional<std::int64_t> intOrNull_(const Json* v);
std::optional<std::int64_t> intOrNull_(const JsonView& v);
// The value's text; none when absent or empty.
std::optional<QString> str_(const Json* v);
std::optional<QString> str_(const JsonView& v);
// An object's "name", or the value itself, read by str_.
std::optional<QString> personName_(const Json* v);
std::optional<QString> personName_(const JsonView& v);
// True only for true, 1 (or 1.0), "1" and "true".
bool flag_(const Json* v);
bool flag_(const JsonView& v);

} // namespace history_json

// One changed field of a revision.
struct HistoryChange {
    QString label;
    std::optional<Json> oldValue; // kept exactly as sent: a flag stays a flag
    std::optional<Json> newValue;

    static HistoryChange fromJson(const Json& json);
    static HistoryChange fromJson(const JsonView& json);
};

// One recorded change of one record.
struct HistoryRevision {
    std::int64_t id = 0;
    QString action = QStringLiteral("updated");
    QString subjectType;
    std::optional<std::int64_t> subjectId;
    std::optional<QString> subjectLabel;
    std::optional<QString> userName;
    std::optional<QString> actorName;
    std::vector<HistoryChange> changes;
    std::optional<std::int64_t> version;
    std::optional<QString> operationId;
    QString origin = QStringLiteral("online");
    std::optional<QString> deviceName;
    std::optional<QDateTime> occurredAt;
    std::optional<QDateTime> createdAt;
    bool canRevert = false;
    std::optional<QString> revertBlockedReason;

    static HistoryRevision fromJson(const Json& json);
    static HistoryRevision fromJson(const JsonView& json);
    bool isOfflineSync() const { return origin == u"offline_sync"; }
};

// One page of a dossier's (or one record's) change history.
struct HistoryPage {
    std::vector<HistoryRevision> data;
    std::int64_t currentPage = 1;
    std::int64_t lastPage = 1;

    // Takes any answer; one that is no object is read as the page's "data".
    static HistoryPage fromJson(const Json& value);
    static HistoryPage fromJson(const JsonView& value);
};

// A user who occurs in the dossier's history, offered as a filter.
struct HistoryUser {
    std::int64_t id = 0;
    QString name;

    static HistoryUser fromJson(const Json& json);
    static HistoryUser fromJson(const JsonView& json);
};

// One deleted record.
struct TrashItem {
    QString type;
    std::int64_t id = 0;
    QString label;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;
    std::optional<QDateTime> purgeAt;
    bool restorable = true;
    std::optional<QString> blockedReason;

    static TrashItem fromJson(const Json& json);
    static TrashItem fromJson(const JsonView& json);
};

// The deleted records of a dossier.
struct TrashList {
    // Deleted records per kind, in the order sent.
    std::vector<std::pair<QString, std::int64_t>> counts;
    std::vector<TrashItem> data;

    // Takes any answer; one that is no object is read as the list's "data".
    static TrashList fromJson(const Json& value);
    static TrashList fromJson(const JsonView& value);
    // The sum of the counts, or the number of items shown when the service sent none.
    std::int64_t total() const;
};

// One line of the activity feed.
struct ActivityItem {
    std::optional<QDateTime> at;
    std::optional<QString> userName;
    QString actionLabel;
    std::optional<QString> subjectLabel;
    QString origin = QStringLiteral("online");
    std::optional<QString> deviceName;

    static ActivityItem fromJson(const Json& json);
    static ActivityItem fromJson(const JsonView& json);
    bool isOfflineSync() const { return origin == u"offline_sync"; }
};

} // namespace kv
