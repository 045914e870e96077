/*
 * Holds the fixed table of export types and answers three questions about a code: its row, whether
 * the device can make the file, and the reason word when it cannot be served. generatedOnDevice
 * starts from the table through exportTypeOf, while unavailableReasonOf looks at the code alone,
 * so a new server-only type needs an edit in the table, in kServerOnly and, for a reason of its
 * own, in unavailableReasonOf.
 */
#include "local_export/catalog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kv {

// Each row gives code, group, dated, yearly, params and folder. The size is fixed here and in the
// header: with a row too few this would still compile and leave an entry with an empty code at the
// end. The header's extern declaration gives this const table external linkage.
const std::array<ExportType, 25> exportTypes{{
    {"journals", "books", true, true, {}, "01-Livres"},
    {"purchases", "books", true, true, {}, "01-Livres"},
    {"sales", "books", true, true, {}, "01-Livres"},
    {"financial", "books", true, true, {}, "01-Livres"},
    {"miscellaneous", "books", true, true, {}, "01-Livres"},
    {"general-ledger", "books", true, true, {"account_from", "account_to"}, "01-Livres"},
    {"trial-balance", "statements", true, true, {}, "02-Etats-financiers"},
    {"balance-by-period", "statements", false, true, {}, "02-Etats-financiers"},
    {"financial-statements", "statements", true, true, {}, "02-Etats-financiers"},
    {"annual-accounts", "statements", false, true, {"scheme", "general_meeting_date"}, "02-Etats-financiers"},
    {"vat-summary", "vat", true, true, {}, "03-TVA"},
    {"vat-declaration", "vat", false, false, {"declaration_id"}, "03-TVA"},
    {"customer-listing", "vat", false, true, {}, "03-TVA"},
    {"intracom-listing", "vat", false, true, {"year", "period"}, "03-TVA"},
    {"third-parties", "third_parties", false, false, {}, "04-Tiers"},
    {"customer-balance", "third_parties", true, true, {}, "04-Tiers"},
    {"supplier-balance", "third_parties", true, true, {}, "04-Tiers"},
    {"aged-customers", "third_parties", true, true, {}, "04-Tiers"},
    {"aged-suppliers", "third_parties", true, true, {}, "04-Tiers"},
    {"third-party-ledger", "third_parties", true, true, {"third_party_id", "party_type"}, "04-Tiers"},
    {"bank-statements", "statements", true, true, {}, "06-Banque"},
    {"fixed-assets", "assets", false, true, {}, "05-Immobilisations"},
    {"accounts", "data", false, false, {}, "01-Livres"},
    {"documents", "data", false, true, {}, "08-Pieces"},
    {"audit-trail", "data", false, true, {}, "01-Livres"},
}};

std::optional<ExportType> exportTypeOf(const QString& code)
{
    // The copy handed out stays valid, as its views point at string literals.
    for (const ExportType& type : exportTypes)
        if (type.codeText() == code)
            return type;
    return std::nullopt;
}

bool generatedOnDevice(const QString& code)
{
    // The four others need what only the service computes or keeps.
    static const QString kServerOnly[] = {u"annual-accounts"_s, u"intracom-listing"_s, u"third-party-ledger"_s,
                                          u"audit-trail"_s};
    // The table is asked first, so a code it lacks, such as documents-zip, gives false.
    return exportTypeOf(code)
           && std::find(std::begin(kServerOnly), std::end(kServerOnly), code) == std::end(kServerOnly);
}

QString unavailableReasonOf(const QString& code)
{
    if (code == u"annual-accounts"_s)
        return u"bnb_mapping"_s;
    if (code == u"intracom-listing"_s)
        return u"intracom_data"_s;
    if (code == u"audit-trail"_s)
        return u"audit_log"_s;
    if (code == u"third-party-ledger"_s)
        return u"all_years"_s;
    // Also the answer for a type the device can generate and for an unknown code.
    return u"not_cached"_s;
}

} // namespace kv
