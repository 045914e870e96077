#pragma once
// The one failure of a service call: its message is already in the user's language (or the
// service's own text), with the HTTP status, the field errors in the service's order, the
// machine code and, on some paths, a copy of the decoded error answer.
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/json_read.h"
#include "util/user_failure.h"

namespace kv {

// Read only by the duplicate refusal's accessors (models/duplicate_candidate.h): the
// failure of every call needs no record of a feature.
struct DuplicateCandidate;
struct MergeOption;

// Field name to its messages, in the order the service sent them.
using FieldErrors = QList<std::pair<QString, QStringList>>;

class ApiException : public std::exception, public UserFacingFailure {
public:
    QString userText() const override { return message; }
    std::optional<QString> failureCode() const override { return code; }
    ApiException(QString message, std::optional<int> statusCode = std::nullopt, FieldErrors fieldErrors = {},
                 std::optional<QString> code = std::nullopt, std::optional<Json> body = std::nullopt);

    QString message;
    std::optional<int> statusCode;
    FieldErrors fieldErrors;
    std::optional<QString> code;
    std::optional<Json> body;

    bool isDuplicate() const { return code == QStringLiteral("duplicate"); }
    bool isProviderNotConfigured() const
    {
        return code == QStringLiteral("provider_not_configured") || (!code && statusCode == 503);
    }
    std::vector<DuplicateCandidate> duplicates() const;
    std::vector<MergeOption> mergeOptions() const;

    // The messages of one field, empty when it has none.
    QStringList fieldMessages(const QString& field) const;

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// failureText (util/user_failure.h) is the one way a failure becomes a text for the user: a
// service failure's translated message, an offline refusal's text, and for anything else (an
// answer the records could not read, a fault of ours) the translated generic failure.

} // namespace kv
