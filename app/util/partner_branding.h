#pragma once
// The brands of the outside software a firm connects to, as the banks' are kept beside them
// (bank_branding): the two letters of the logo tile and the colour it is drawn in, kept as a
// text so this stays free of the GUI libraries.
#include <QString>

#include <optional>

namespace kv {

struct PartnerBrand {
    QString slug;
    QString initials;
    QString colorHex; // "#rrggbb"
};

namespace PartnerBranding {
// The brand of `slug`, none for a partner not known.
std::optional<PartnerBrand> of(const QString& slug);
} // namespace PartnerBranding

} // namespace kv
