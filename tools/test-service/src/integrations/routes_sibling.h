#pragma once
// The sibling product (Brevalund) seen from a dossier: its stock valuation and CSV, its payroll
// and documents, a document's history there, the client's invitation, and the document-sharing
// settings it keeps for the dossier.
#include "core/routes.h"

namespace kvts {

void registerSiblingRoutes(Router& router, RouteContext& context);

} // namespace kvts
