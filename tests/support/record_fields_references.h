/*
 * Hands the members of each record to a caller's output object in one fixed order, so that two
 * readings of the same text can be set side by side. Overload resolution on the record's type
 * picks the list, and the output object, a template parameter, decides what becomes of the values.
 * The functions keep no state of their own: whatever builds up does so in the output object, which
 * passes from call to call by reference. At the end, a wrapper gives a second JSON shape of the
 * lookup answer a type of its own, then forwards to the list the plain answer uses.
 */
#pragma once
// The fields of the firm, history, lookup, company sheet and settings, and export catalogue
// records read in place, for RecordFields (which finds each fieldsOf by its record), and their
// place in the list of records the differential test and the in-place fuzz target read every
// text with.
#include <string_view>

#include "models/company_settings.h"
#include "models/company_sheet.h"
#include "models/export_catalogue.h"
#include "models/firm.h"
#include "models/history.h"
#include "models/lookup.h"

namespace kvtest {

// Only values are passed, not member names, so a value is known by its place in the list. A member
// added to a record reaches the output only once it is added here too; until then two readings
// that differ in it alone look the same to the output.
template <typename Out>
void fieldsOf(Out& f, const kv::LegalForm& r)
{
    f.fields(r.code, r.label, r.labelFr, r.labelNl, r.labelDe, r.labelEn, r.abbreviation, r.isCommon);
}
// The first six members match those of LegalForm, but the last ones differ, so each record needs
// its own list.
template <typename Out>
void fieldsOf(Out& f, const kv::NaceCode& r)
{
    f.fields(r.code, r.label, r.labelFr, r.labelNl, r.labelDe, r.labelEn, r.level);
}
template <typename Out>
void fieldsOf(Out& f, const kv::LookupCapabilities& r)
{
    f.fields(r.search, r.cities, r.streets, r.source, r.providerConfigured);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CompanyLookupHit& r)
{
    // The three checks peppolRegistered, viesValid and registryActive stand next to each other, in
    // the order QuickVerifyResult passes them; swapping two in one list would break that match
    // without a compile error.
    f.fields(r.status, r.activeFlag, r.rawIdentifier, r.peppolRegistered, r.viesValid, r.registryActive, r.country,
             r.enterpriseNumber, r.vatNumber, r.name, r.postalCode, r.city, r.logoUrl);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CompanyLookupResult& r)
{
    f.fields(r.data, r.providerConfigured, r.searchSupported);
}
template <typename Out>
void fieldsOf(Out& f, const kv::QuickVerifyResult& r)
{
    f.fields(r.peppolRegistered, r.viesValid, r.registryActive);
}
template <typename Out>
void fieldsOf(Out& f, const kv::StreetHit& r)
{
    f.fields(r.streetFr, r.streetNl, r.postalCode, r.cityFr, r.cityNl);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CityHit& r)
{
    f.fields(r.postalCode, r.cityFr, r.cityNl);
}
template <typename Out>
void fieldsOf(Out& f, const kv::VatCheckResult& r)
{
    f.fields(r.valid, r.message, r.name);
}
template <typename Out>
void fieldsOf(Out& f, const kv::SheetMap& r)
{
    f.fields(r.query, r.appleUrl, r.googleUrl, r.staticUrl);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CompanySheetAddress& r)
{
    f.fields(r.street, r.houseNumber, r.box, r.postalCode, r.city, r.country);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CompanySheetContacts& r)
{
    f.fields(r.phone, r.email, r.website, r.fax, r.mobile);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CompanySheetNace& r)
{
    // The label comes before the classification here, while the list for CompanyNace has them the
    // other way round; output of the two records can't be compared place by place.
    f.fields(r.code, r.label, r.classification);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CompanySheetEstablishment& r)
{
    f.fields(r.number, r.name, r.addressLine, r.startDate);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CompanySheet& r)
{
    // Formatted and plain numbers are both passed, as are address and addressLine: a reading that
    // gets one right and its counterpart wrong still shows a difference.
    f.fields(r.country, r.statusActive, r.enterpriseNumberFormatted, r.vatNumberFormatted, r.juridicalSituation,
             r.enterpriseNumber, r.vatNumber, r.name, r.otherNames, r.legalFormCode, r.legalFormLabel, r.status,
             r.startDate, r.address, r.addressLine, r.contacts, r.naceCodes, r.mainNaceCode, r.peppolId,
             r.peppolActive, r.establishments, r.fetchedAt, r.source, r.valid);
}
template <typename Out>
void fieldsOf(Out& f, const kv::SheetResponse& r)
{
    f.fields(r.sheet, r.sheetAt, r.map);
}
template <typename Out>
void fieldsOf(Out& f, const kv::CompanySettings& r)
{
    f.fields(r.settings, r.journals);
}
template <typename Out>
void fieldsOf(Out& f, const kv::FirmCompanyMember& r)
{
    // Passes no companies back, so going from a company to its members ends here.
    f.fields(r.id, r.name, r.role, r.isActive);
}
template <typename Out>
void fieldsOf(Out& f, const kv::FirmCompany& r)
{
    f.fields(r.publicToken, r.name, r.code, r.iconUrl, r.logoUrl, r.members);
}
template <typename Out>
void fieldsOf(Out& f, const kv::FirmMemberCompany& r)
{
    // The counterpart for a member's companies: it passes no members, so this direction ends as
    // well.
    f.fields(r.publicToken, r.name, r.role);
}
template <typename Out>
void fieldsOf(Out& f, const kv::FirmMember& r)
{
    f.fields(r.id, r.name, r.email, r.authSource, r.role, r.isActive, r.allCompanies, r.companies,
             r.passwordResetAllowed, r.passwordResetReason, r.tempPasswordExpiresAt, r.tempPasswordExpired);
}
template <typename Out>
void fieldsOf(Out& f, const kv::Firm& r)
{
    f.fields(r.publicToken, r.name, r.enterpriseNumber, r.vatNumber, r.countryCode, r.locale, r.email, r.phone,
             r.itaaNumber, r.itaaStatus, r.itaaQuality, r.address, r.postalCode, r.city, r.website, r.logoUrl,
             r.isPartner, r.source, r.syncedAt, r.canManage, r.members, r.companies);
}
template <typename Out>
void fieldsOf(Out& f, const kv::GeneratedMemberPassword& r)
{
    f.fields(r.emailSent, r.password, r.expiresAt);
}
template <typename Out>
void fieldsOf(Out& f, const kv::HistoryChange& r)
{
    f.fields(r.label, r.oldValue, r.newValue);
}
template <typename Out>
void fieldsOf(Out& f, const kv::HistoryRevision& r)
{
    f.fields(r.id, r.action, r.subjectType, r.subjectId, r.subjectLabel, r.userName, r.actorName, r.changes,
             r.version, r.operationId, r.origin, r.deviceName, r.occurredAt, r.createdAt, r.canRevert,
             r.revertBlockedReason);
}
template <typename Out>
void fieldsOf(Out& f, const kv::HistoryPage& r)
{
    // The page numbers go along with the entries, so two pages with equal entries but another
    // lastPage, say 1 and 2, still differ.
    f.fields(r.data, r.currentPage, r.lastPage);
}
template <typename Out>
void fieldsOf(Out& f, const kv::HistoryUser& r)
{
    f.fields(r.id, r.name);
}
template <typename Out>
void fieldsOf(Out& f, const kv::TrashItem& r)
{
    f.fields(r.type, r.id, r.label, r.deletedAt, r.deletedBy, r.purgeAt, r.restorable, r.blockedReason);
}
template <typename Out>
void fieldsOf(Out& f, const kv::TrashList& r)
{
    // The counts are passed as read, not worked out from data, so a mismatch between the two stays
    // visible.
    f.fields(r.counts, r.data);
}
template <typename Out>
void fieldsOf(Out& f, const kv::ActivityItem& r)
{
    f.fields(r.at, r.userName, r.actionLabel, r.subjectLabel, r.origin, r.deviceName);
}
template <typename Out>
void fieldsOf(Out& f, const kv::ExportParam& r)
{
    f.fields(r.code, r.label, r.type, r.options, r.defaultValue, r.required);
}
template <typename Out>
void fieldsOf(Out& f, const kv::ExportDefinition& r)
{
    f.fields(r.code, r.label, r.description, r.group, r.formats, r.dated, r.params);
}
template <typename Out>
void fieldsOf(Out& f, const kv::ExportCatalog& r)
{
    f.fields(r.definitions, r.legacy);
}

// The hits an older service answers as a bare list, read as the lookup's answer.
struct LookupHits {
    // The sole member, which lets the struct be built from a braced result without a constructor.
    kv::CompanyLookupResult result;

    // A template on the value's type, so one definition serves any JSON representation that
    // fromHits accepts.
    template <typename V>
    static LookupHits fromJson(const V& value)
    {
        // The bare list goes to fromHits rather than to the reader of the usual answer; this is
        // the only step in which the two shapes part.
        return {kv::CompanyLookupResult::fromHits(value)};
    }
};
// Overloads are chosen by type, so the wrapper needs this one even though it holds nothing but a
// CompanyLookupResult.
template <typename Out>
void fieldsOf(Out& f, const LookupHits& r)
{
    // Calls the CompanyLookupResult overload declared above, so a member added to that list is
    // covered for both shapes at once.
    fieldsOf(f, r.result);
}

// Whether a record is one of the above (records_in_place_references_test.cpp reads them from
// fixtures of their own).
bool readsReferenceRecord(std::string_view name);

} // namespace kvtest
