#pragma once
// The Belgian structured communication of a payment ("+++090/9337/55493+++"), which people and
// banks also write between "***" or with no frame at all.
#include <QString>

#include <optional>

namespace kv {

// Its twelve digits, or none when the text is no structured communication in any of its forms.
std::optional<QString> structuredCommunicationDigits(const QString& text);

} // namespace kv
