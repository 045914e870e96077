#pragma once
// The dossier forms' lookup fields as other features make them (see CompanyFieldsEntry).
#include "features/dossiers/logic/company_fields_entry.h"

namespace kv {

CompanyFieldsEntry companyFieldsEntry();

} // namespace kv
