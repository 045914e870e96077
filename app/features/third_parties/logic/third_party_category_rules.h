#pragma once
// The names the category field offers, and what the category dialog accepts as a name.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/third_party.h"

namespace kv {

// The value of the field's "new category" entry: no name can equal it.
inline const QString kNewCategoryValue = QStringLiteral("\u0000create");
inline constexpr int kCategoryNameLimit = 60;

// The dossier's names and the party's own (when the list lacks it), each once, sorted without
// regard to case; names that differ only in case both stay.
QStringList categoryChoices(const std::vector<ThirdPartyCategory>& categories, const QString& current);
// A typed name as sent: trimmed, none when nothing is left.
std::optional<QString> categoryName(const QString& typed);

} // namespace kv
