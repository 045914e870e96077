#pragma once
// The dossier's periodic VAT returns as the stand-in keeps them: quarterly or monthly by the
// dossier's regime, each return's state remembered once an action touched it.
//
// A return's id is year * 10 + quarter for a quarterly dossier and year * 100 + month for a
// monthly one. A period no action touched reads from the books: submitted in a closed year,
// only computed figures otherwise; two dossiers carry a 2025 in every state (below).
// Validation freezes the grids and books the centralisation entry (451000 / 411000, the rest
// to 499000, reference "TVA-<id>"); reopening books its reversal. A replacement of a filing
// these books hold no centralisation of (a closed year's, filed before the books were kept
// here) books only what it changes ("TVA-<id>-C"), nothing when it changes nothing. Entries with
// such a reference stay out of every grid.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/database.h"
#include "core/route_access.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

using Json = nlohmann::ordered_json;

// 2025 of "Garage Lambert SA" (quarterly): Q1 a draft whose grid 54 lags the books by one
// cent, Q2 submitted, Q3 validated, Q4 computed only.
// 2025 of "Van den Berg Consulting BV" (monthly): January a draft lagging by one cent,
// February validated, March submitted, April of status "archived", May to October computed
// only, November and December to come.
inline constexpr const char* kVatQuarterlyDossier = "Garage Lambert SA";
inline constexpr const char* kVatMonthlyDossier = "Van den Berg Consulting BV";

struct VatSpan {
    int year = 0;
    int period = 0;
    bool monthly = false;
    std::string startsOn;
    std::string endsOn;

    std::int64_t id() const { return monthly ? year * 100LL + period : year * 10LL + period; }
    std::string label() const;
};

bool monthlyVat(Database& db, std::int64_t companyId);
std::optional<VatSpan> vatSpan(int year, int period, bool monthly);
// The period a return id names for the dossier; none for an id of another regime or range.
std::optional<VatSpan> vatSpanOfId(Database& db, std::int64_t companyId, std::int64_t id);

// The grids of the VAT lines booked between two days, in cents, in the form's order (every grid
// a return fills, 71 and 72 the balance); what a return of that span would declare.
std::vector<std::pair<std::string, std::int64_t>> vatGridTotals(Database& db, std::int64_t companyId,
                                                                 const std::string& from, const std::string& to);

// {"year", "period_type", "periods"}.
Json vatYearJson(Database& db, const DossierContext& dossier, int year);
// The return of a period; null when the period has none, or (`orDraft`) the draft its books make.
Json vatReturnJson(Database& db, const DossierContext& dossier, const VatSpan& span, bool orDraft = false);
Json vatGridDetailJson(Database& db, const DossierContext& dossier, const VatSpan& span, const std::string& grid,
                       std::optional<std::int64_t> declarationId);

// The actions; each answers the return (or the 422 "status" error of a refused step).
void createVatDraft(Database& db, const DossierContext& dossier, const VatSpan& span, httplib::Response& res);
void validateVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span, httplib::Response& res);
void submitVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span,
                     const std::optional<std::string>& reference, httplib::Response& res);
void reopenVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span, httplib::Response& res);
void replaceVatReturn(Database& db, const DossierContext& dossier, const VatSpan& span,
                      const std::optional<std::string>& reference, httplib::Response& res);

} // namespace kvts
