#include "util/structured_communication.h"

#include <QRegularExpression>

namespace kv {

std::optional<QString> structuredCommunicationDigits(const QString& text)
{
    // The frame is "+++" or "***" on either side (one side alone happens when a line is cut);
    // blanks anywhere, the slashes optional.
    static const QRegularExpression form(QStringLiteral(
        "^(?:\\+\\+\\+|\\*\\*\\*)?([0-9]{3})/?([0-9]{4})/?([0-9]{5})(?:\\+\\+\\+|\\*\\*\\*)?$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString compact = QString(text).remove(blanks);
    const auto match = form.match(compact);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1) + match.captured(2) + match.captured(3);
}

} // namespace kv
