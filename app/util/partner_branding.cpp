/*
 * Finds a partner's tile letters and colour by walking a short constant table; a slug not in it
 * gives no brand.
 */
#include "util/partner_branding.h"

namespace kv::PartnerBranding {

namespace {

struct Row {
    const char16_t* slug;
    const char16_t* initials;
    const char16_t* color;
};

constexpr Row kPartners[] = {
    {u"winauditor", u"WA", u"#7C3AED"}, {u"exact", u"EX", u"#E3001B"},      {u"odoo", u"OD", u"#714B67"},
    {u"yuki", u"YU", u"#0091D5"},       {u"octopus", u"OC", u"#0369A1"},    {u"horus", u"HO", u"#15803D"},
    {u"silverfin", u"SF", u"#1E3A8A"},  {u"teamleader", u"TL", u"#0E9F9A"}, {u"google_calendar", u"GA", u"#4285F4"},
    {u"outlook", u"MS", u"#0F6CBD"},
};

} // namespace

std::optional<PartnerBrand> of(const QString& slug)
{
    // The comparison is exact, case included: "odoo" is found, "Odoo" is not. The table holds only
    // literals, copied into QStrings on a match.
    for (const Row& row : kPartners)
        if (slug == QStringView(row.slug))
            return PartnerBrand{QString::fromUtf16(row.slug), QString::fromUtf16(row.initials),
                                QString::fromUtf16(row.color)};
    return std::nullopt;
}

} // namespace kv::PartnerBranding
