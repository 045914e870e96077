/*
 * Builds the fixed table of settings sections once, on the first call, and hands out the same
 * array by reference after that. The first four rows leave their order range at 0 to 0, which
 * holds no place.
 */
#include "features/company_data/logic/settings_sections.h"

using namespace Qt::StringLiterals;

namespace kv {

const std::array<SettingsSection, 7>& settingsSections()
{
    // Ranges are half-open: place 500 belongs to the inbox row, not to the row before it.
    static const std::array<SettingsSection, 7> sections{{
        {u"business"_s, u"settings.section.company"_s, u"CompanyIdentityCard"_s},
        {u"calendar_month"_s, u"settings.section.fiscal_years"_s, u"FiscalYearsCard"_s},
        {u"account_balance"_s, u"settings.section.vat_admin"_s, u"VatSettingsCard"_s},
        {u"hdr_auto"_s, u"settings.section.auto_entries"_s, u"AutoEntriesCard"_s},
        {u"forward_to_inbox"_s, u"carrowby.section"_s, u"CarrowbySettingsCard"_s, settings_places::sends,
         settings_places::mailbox},
        {u"mark_email_unread"_s, u"inbox.section"_s, u"InvoiceInboxCard"_s, settings_places::mailbox,
         settings_places::offline},
        {u"offline_bolt"_s, u"offline.settings_title"_s, u"OfflineSettingsCard"_s, settings_places::offline, 100000},
    }};
    return sections;
}

} // namespace kv
