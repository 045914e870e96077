#pragma once
// A dossier's public token, kept apart from every other text: what names the dossier a view,
// an opening or the offline copy works in.
#include <QString>

namespace kv {

struct DossierToken {
    QString value;
    bool operator==(const DossierToken&) const = default;
    bool isEmpty() const { return value.isEmpty(); }
};

} // namespace kv
