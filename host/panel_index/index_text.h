#pragma once
// The index's text rules, pure functions: the full-text query made of what the user typed,
// and a document number made searchable by its parts.
#include <QString>

#include <optional>

namespace kv::panel_index {

// At most this many prefix phrases in one query.
constexpr int kMaxQueryTokens = 8;

// NFC: the tokenizer folds accents of composed letters, and a text typed or served
// decomposed must index and match the same.
QString composed(const QString& text);
std::optional<QString> composed(const std::optional<QString>& text);

// The words of `text`: runs of user-perceived characters that are letters or digits.
QStringList queryTokens(const QString& text);
// "\"tok\"* \"tok\"*" of the first eight tokens; none when there is no token.
std::optional<QString> matchQuery(const QString& text);
// "F2024/0012" -> "F2024/0012 F2024 0012"; a text without separators as it is.
std::optional<QString> searchable(const std::optional<QString>& text);

} // namespace kv::panel_index
