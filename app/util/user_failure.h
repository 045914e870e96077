#pragma once
// Turning a failure into the words a user reads. A failure meant for the user (the service's
// own message, an offline refusal) says so by deriving from UserFacingFailure; any other one
// speaks to developers, so the user reads the generic failure in their language and the detail
// goes to the log. Widgets of every layer show failures through this one place.
#include <QString>

#include <exception>
#include <optional>

namespace kv {

class UserFacingFailure {
public:
    virtual ~UserFacingFailure() = default;
    // The text to show, in the interface language.
    virtual QString userText() const = 0;
    // The sender's machine code for the refusal, when it gave one: a screen may word a known
    // code its own way.
    virtual std::optional<QString> failureCode() const { return std::nullopt; }
};

QString failureText(const std::exception& e);
QString failureText(std::exception_ptr failure);

} // namespace kv
