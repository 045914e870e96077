#include "util/user_failure.h"

#include <QLoggingCategory>

#include "l10n/strings.h"

namespace kv {

namespace {
Q_LOGGING_CATEGORY(lcFailure, "kv.failure")
} // namespace

QString failureText(const std::exception& e)
{
    if (const auto* meant = dynamic_cast<const UserFacingFailure*>(&e))
        return meant->userText();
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
