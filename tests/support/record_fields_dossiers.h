#pragma once
// The fields of the dossier, firm, history and reference records read in place, for
// RecordFields (which finds each fieldsOf by its record), and their place in the list of
// records the differential test and the in-place fuzz target read every text with.
#include <string>
#include <string_view>
#include <vector>

#include "models/company.h"

namespace kvtest {

template <typename Out>
void fieldsOf(Out& f, const kv::Period& r)
{
    f.fields(r.id, r.number, r.label, r.startsOn, r.endsOn, r.isLocked);
}
template <typename Out>
void fieldsOf(Out& f, const kv::FiscalYear& r)
{
    f.fields(r.id, r.code, r.startsOn, r.endsOn, r.isClosed, r.closedAt, r.periods);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CompanyNace& r)
{
    f.fields(r.code, r.classification, r.label);
}
template <typename Out>
void fieldsOf(Out& f, const kv::Company& r)
{
    f.fields(r.id, r.publicToken, r.name, r.code, r.legalForm, r.enterpriseNumber, r.vatNumber, r.address,
             r.countryPack, r.vatRegime, r.currency, r.locale, r.firmPublicToken, r.journalEntriesCount,
             r.fiscalYears, r.journals, r.source, r.logoUrl, r.iconUrl, r.settings, r.legalFormCode, r.street,
             r.houseNumber, r.box, r.postalCode, r.city, r.country, r.naceCodes, r.mainNaceCode, r.companySheetAt);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CountryPack& r)
{
    f.fields(r.code, r.vatRegimes);
}
template <typename Out>
void fieldsOf(Out& f, const kv::FirmRef& r)
{
    f.fields(r.publicToken, r.name, r.role, r.logoUrl);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CurrentUser& r)
{
    f.fields(r.id, r.name, r.email, r.locale, r.isPlatformAdmin, r.isDemo, r.totpEnabled, r.sms2faEnabled,
             r.sms2faPhone, r.sms2faAvailable, r.mustChangePassword, r.phone, r.phoneCountry, r.countryCode, r.firms,
             r.managedFirms);
}

template <typename R>
struct ListOf;

template <typename Each>
void forEachDossierRecord(Each&& each)
{
    each.template operator()<kv::Period>("Period");
    each.template operator()<kv::FiscalYear>("FiscalYear");
    each.template operator()<ListOf<kv::CompanyNace>>("CompanyNace list");
    each.template operator()<kv::Company>("Company");
    each.template operator()<kv::CountryPack>("CountryPack");
    each.template operator()<kv::FirmRef>("FirmRef");
    each.template operator()<kv::CurrentUser>("CurrentUser");
}

// The answers these records are read from, each with every key they ask for
// (records_in_place_dossiers_test.cpp), and whether a record by its name is one of them.
std::vector<std::string> dossierBases();
bool readsDossierRecord(std::string_view name);

} // namespace kvtest
