#include "services/api_exception.h"

#include <QLoggingCategory>

#include "l10n/strings.h"
#include "models/duplicate_candidate.h"
#include "services/offline_access.h"

namespace kv {

namespace {
Q_LOGGING_CATEGORY(lcFailure, "kv.failure")
} // namespace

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
    for (const auto& [name, messages] : fieldErrors)
        if (name == field)
            return messages;
    return {};
}

QString failureText(const std::exception& e)
{
    if (const auto* api = dynamic_cast<const ApiException*>(&e))
        return api->message;
    if (const auto* offline = dynamic_cast<const OfflineException*>(&e))
        return Strings::of(offline->messageKey);
    // Any other failure speaks to us, in English ("dossier answer is not a list"): the user
    // reads the generic failure in their language and tries again, the detail stays in the log.
    qCWarning(lcFailure).noquote() << "shown as the generic failure:" << QString::fromUtf8(e.what());
    return Strings::of(QStringLiteral("error.generic"));
}

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
        qCWarning(lcFailure) << "shown as the generic failure: a failure that is not an exception";
    }
    return Strings::of(QStringLiteral("error.generic"));
}

} // namespace kv
