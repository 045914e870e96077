/*
 * Turns the codes, names and raw values of the history into display text. Labels go through the
 * text catalogue, and a missing text falls back to the service's own word. A RevertTarget holds
 * either a revision or an operation, so the revert functions ask isOperation() before they read
 * the revision. Absent and empty names are treated alike when a fallback is chosen.
 */
#include "features/books/logic/history_labels.h"

#include <QLocale>

#include "l10n/strings.h"
#include "services/api_exception.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The catalogue's text of `key`, or none when no catalogue has it (the lookup gives the key).
std::optional<QString> historyCatalogueText(const QString& key)
{
    const QString text = Strings::of(key);
    if (text == key)
        return std::nullopt;
    return text;
}

bool historyHasFieldError(const ApiException& failure, const QString& name)
{
    // The presence of the field name decides; its messages are not looked at.
    for (const auto& [field, messages] : failure.fieldErrors)
        if (field == name)
            return true;
    return false;
}

} // namespace

const QStringList& historyResourceTypes()
{
    // Built once, on the first call, and kept until the program ends, which is why a reference can
    // be returned.
    static const QStringList types{u"entries"_s,           u"third_parties"_s,   u"documents"_s,
                                   u"bank_transactions"_s, u"accounts"_s,        u"journals"_s,
                                   u"vat_codes"_s,         u"fixed_assets"_s,    u"journal_rules"_s,
                                   u"recurring_entries"_s, u"company_settings"_s};
    return types;
}

const QStringList& historyActions()
{
    static const QStringList actions{u"created"_s,  u"updated"_s,  u"deleted"_s,
                                     u"restored"_s, u"reverted"_s, u"synced"_s};
    return actions;
}

QString resourceLabel(const QString& type)
{
    QString key = type;
    key.replace(u'-', u'_');
    if (auto text = historyCatalogueText(u"offline.res."_s + key))
        return *text;
    // The fallback starts from the type as sent, not from `key`: "foo_bar" reads "foo bar", while
    // "foo-bar" keeps its hyphen.
    return QString(type).replace(u'_', u' ');
}

QString actionLabel(const QString& action)
{
    return historyCatalogueText(u"history.action."_s + action).value_or(action);
}

QString originLabel(const QString& origin)
{
    // The known origins are tested first because the lookup answers an unknown key with the key
    // itself, which would then show as a badge.
    if (origin == u"offline_sync" || origin == u"system" || origin == u"bridge")
        return Strings::of(u"history.origin."_s + origin);
    return {};
}

QString historyErrorMessage(const ApiException& failure)
{
    // The service's code wins. Field errors are consulted when there is no code at all, and
    // "conflict" goes before "period_locked" if both are there; any other code leads to the plain
    // message below.
    std::optional<QString> code = failure.code;
    if (!code) {
        if (historyHasFieldError(failure, u"conflict"_s))
            code = u"conflict"_s;
        else if (historyHasFieldError(failure, u"period_locked"_s))
            code = u"period_locked"_s;
    }
    QString text;
    if (code == u"conflict")
        text = Strings::of(u"history.error_conflict"_s);
    else if (code == u"period_locked")
        text = Strings::of(u"history.error_period_locked"_s);
    if (text.isEmpty())
        return failure.message;
    // A message equal to the catalogue's text is not added, or the same sentence would appear
    // twice.
    if (!failure.message.isEmpty() && failure.message != text)
        return text + u'\n' + failure.message;
    return text;
}

RevertTarget RevertTarget::ofRevision(HistoryRevision revision)
{
    RevertTarget target;
    target.revision = std::move(revision);
    return target;
}

RevertTarget RevertTarget::ofOperation(QString operationId, int size)
{
    RevertTarget target;
    target.operationId = std::move(operationId);
    // The size serves the {count} of the explanation text; it selects nothing.
    target.operationSize = size;
    return target;
}

QString revertTitle(const RevertTarget& target)
{
    return Strings::of(target.isOperation() ? u"history.revert_operation"_s : u"history.revert"_s);
}

QString revertExplanation(const RevertTarget& target)
{
    // This branch must come first: an operation target has no revision, and the dereference below
    // would be undefined.
    if (target.isOperation())
        return Strings::of(u"history.revert_operation_body"_s, {{u"count"_s, QString::number(target.operationSize)}});
    const HistoryRevision& revision = *target.revision;
    // Entries get their own text whatever the action was, so this test stands before those on the
    // action. Both spellings of a type are accepted, as in resourceLabel.
    if (QString(revision.subjectType).replace(u'-', u'_') == u"entries")
        return Strings::of(u"history.revert_body_entry"_s);
    if (revision.action == u"created")
        return Strings::of(u"history.revert_body_created"_s);
    if (revision.action == u"deleted")
        return Strings::of(u"history.revert_body_deleted"_s);
    return Strings::of(u"history.revert_body_updated"_s);
}

QString revertSubjectLine(const RevertTarget& target)
{
    // The order matters: isOperation() keeps the revision from being read when there is none.
    if (target.isOperation() || !target.revision->subjectLabel || target.revision->subjectLabel->isEmpty())
        return {};
    return resourceLabel(target.revision->subjectType) + u' ' + *target.revision->subjectLabel;
}

ActionTone actionTone(const QString& action)
{
    if (action == u"created" || action == u"restored")
        return ActionTone::success;
    if (action == u"deleted")
        return ActionTone::error;
    if (action == u"reverted")
        return ActionTone::warning;
    if (action == u"synced")
        return ActionTone::muted;
    // "updated" ends here, and so does an action this list does not know.
    return ActionTone::accent;
}

QString historyValueText(const std::optional<Json>& value)
{
    if (!value || value->is_null())
        return u"-"_s;
    if (value->is_string()) {
        const QString text = QString::fromStdString(value->get<std::string>());
        return text.isEmpty() ? u"-"_s : text;
    }
    if (value->is_boolean())
        return value->get<bool>() ? u"✓"_s : u"✗"_s;
    // Unsigned numbers are read apart because those above 9223372036854775807 do not fit the
    // signed type: 18446744073709551615 would come out as -1.
    if (value->is_number_integer())
        return value->is_number_unsigned() ? QString::number(value->get<std::uint64_t>())
                                           : QString::number(value->get<std::int64_t>());
    if (value->is_number_float()) {
        // The shortest text that reads back as the same number, in plain decimal notation.
        const double number = value->get<double>();
        QString text = QString::number(number, 'f', QLocale::FloatingPointShortest);
        return text;
    }
    // Arrays and objects are shown as their compact JSON text.
    return QString::fromStdString(value->dump());
}

std::optional<QDateTime> revisionTime(const HistoryRevision& revision)
{
    if (revision.occurredAt)
        return revision.occurredAt;
    return revision.createdAt;
}

QString revisionActor(const HistoryRevision& revision)
{
    if (revision.actorName && !revision.actorName->isEmpty())
        return *revision.actorName;
    if (revision.userName && !revision.userName->isEmpty())
        return *revision.userName;
    return Strings::of(u"history.unknown_user"_s);
}

QString revisionSubject(const HistoryRevision& revision)
{
    if (revision.subjectLabel && !revision.subjectLabel->isEmpty())
        return *revision.subjectLabel;
    if (revision.subjectId)
        return u"#"_s + QString::number(*revision.subjectId);
    return {};
}

} // namespace kv
