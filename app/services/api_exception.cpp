/*
 * Fills an ApiException and reads details back from it: the duplicate accessors look into the kept
 * error body, fieldMessages into the field errors.
 */
#include "services/api_exception.h"

#include "l10n/strings.h"
#include "models/duplicate_candidate.h"
#include "services/offline_access.h"

namespace kv {

// m_what is built from the member message, as message_ has already been moved from. It is a copy,
// so changing message later leaves what() as it was.
ApiException::ApiException(QString message_, std::optional<int> statusCode_, FieldErrors fieldErrors_,
                           std::optional<QString> code_, std::optional<Json> body_)
    : message(std::move(message_)), statusCode(statusCode_), fieldErrors(std::move(fieldErrors_)),
      code(std::move(code_)), body(std::move(body_)), m_what(message.toStdString())
{}

std::vector<DuplicateCandidate> ApiException::duplicates() const
{
    if (!body)
        return {};
    return DuplicateCandidate::listFromJson(json::at(*body, "duplicates"));
}

std::vector<MergeOption> ApiException::mergeOptions() const
{
    if (!body)
        return {};
    return MergeOption::listFromJson(json::at(*body, "merge_options"));
}

QStringList ApiException::fieldMessages(const QString& field) const
{
    // Names must match exactly, and the first match wins.
    for (const auto& [name, messages] : fieldErrors)
        if (name == field)
            return messages;
    return {};
}

QString OfflineException::userText() const { return Strings::of(messageKey); }

} // namespace kv
