#pragma once
// The files the service hands over for the tax administration (Intervat): a dossier's VAT
// return, its annual client listing and its intra-Community listing. Each names its
// declarant (the dossier) and, when the firm files for the dossier, its representative (the
// firm).
//
// Who files: the request says it ("representative" = 1 or true for the firm, 0 or false for
// the dossier itself); without it the service chooses the firm when the dossier gave it an
// active VAT mandate.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/database.h"
#include "core/route_access.h"
#include "vat/vat_returns.h"

namespace kvts {

using Json = nlohmann::ordered_json;

// The filing mode a query value asks for; none for absent or unreadable.
std::optional<bool> intervatFilingMode(const std::optional<std::string>& text);
// The asked mode, else whether the dossier's firm holds an active VAT mandate.
bool intervatFiledByFirm(Database& db, const DossierContext& dossier, std::optional<bool> asked);

// A VAT consignment of one return: its grids that hold an amount, and the filing options
// saved for it (refund, payment forms, nil client listing).
std::string vatDeclarationXml(Database& db, const DossierContext& dossier, const VatSpan& span, bool byFirm);
// Several returns in one consignment, in the order given, numbered from 1; the firm of the
// first dossier represents them all when `byFirm`.
std::string vatConsignmentXml(Database& db, const std::vector<std::pair<DossierContext, VatSpan>>& returns,
                              bool byFirm);

// The annual client listing of the customers to declare: `clients` as the listing answers
// them ("vat_number", "turnover", "vat").
std::string clientListingXml(Database& db, const DossierContext& dossier, int year, const Json& clients, bool byFirm);
// The intra-Community listing of a period, as `intracomListing` answers it ("clients" with
// "vat_number", "code", "amount").
std::string intracomListingXml(Database& db, const DossierContext& dossier, const Json& listing, bool monthly,
                               bool byFirm);

// An Intervat file read back: the representative block dropped unless `keep`, the rest as sent.
std::string regeneratedIntervatXml(const std::string& xml, bool keep);

} // namespace kvts
