#pragma once
// The words of the history, trash and activity views: the labels of record types, actions and
// origins (each the catalogue's text, or the service's own word when the catalogue has none),
// the wording of a refused revert or restore, the explanation of a revert, and how a changed
// field's value is written.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "models/history.h"

namespace kv {

class ApiException;

// The record types the type filter offers, in its order.
const QStringList& historyResourceTypes();
// The actions the action filter offers, in its order.
const QStringList& historyActions();

// "offline.res." and the type with "-" made "_" ("third-parties" and "third_parties" read the
// same); without a text, the type with "_" made " ".
QString resourceLabel(const QString& type);
// "history.action." and the action; without a text, the action itself.
QString actionLabel(const QString& action);
// The label of "offline_sync", "system" and "bridge"; empty (no badge) for anything else.
QString originLabel(const QString& origin);

// A refused revert or restore in words: the conflict or locked-period text (from the code, else
// from the field errors), followed by the service's message on a line of its own when it adds
// something; the service's message alone for any other refusal.
QString historyErrorMessage(const ApiException& failure);

// What a revert undoes: one revision, or every revision of one operation.
struct RevertTarget {
    std::optional<HistoryRevision> revision;
    QString operationId;
    int operationSize = 0;

    static RevertTarget ofRevision(HistoryRevision revision);
    static RevertTarget ofOperation(QString operationId, int size);
    bool isOperation() const { return !revision.has_value(); }
};

// The revert dialog's title and explanation.
QString revertTitle(const RevertTarget& target);
QString revertExplanation(const RevertTarget& target);
// The bold line naming the record ("Écriture VEN 000012"), empty without a subject label.
QString revertSubjectLine(const RevertTarget& target);

// How the colour of an action badge is chosen.
enum class ActionTone { success, error, warning, muted, accent };
ActionTone actionTone(const QString& action);

// A changed field's value: "-" for none or an empty text, "✓" and "✗" for flags, else its text.
QString historyValueText(const std::optional<Json>& value);

// The instant a revision is shown at: when it happened, else when it was recorded.
std::optional<QDateTime> revisionTime(const HistoryRevision& revision);
// The actor's name, else the user's; "history.unknown_user" when neither is known.
QString revisionActor(const HistoryRevision& revision);
// The bold part of a revision's title: the subject label, else "#" and the subject id.
QString revisionSubject(const HistoryRevision& revision);

} // namespace kv
