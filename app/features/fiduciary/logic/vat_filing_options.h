#pragma once
// The filing options of a VAT return as the options dialog reads them from the return and
// sends them back: three switches, the reference of the return it replaces, the justifications
// of the service's warnings (the first shown and edited, the others kept as they came) and a
// comment.
#include <QString>

#include "models/json_read.h"

namespace kv {

// The service takes at most this many characters of justification.
inline constexpr int kVatJustificationLimit = 425;

struct VatFilingOptions {
    bool restitution = false;
    bool paymentForms = false;
    bool nilClientListing = false;
    QString replacedReference;
    QString justification;
    QString comment;
    // The return's justifications as received: what the dialog does not show goes back as it is.
    Json justifications = Json::array();
};

// Only the JSON value true turns a switch on; absent or null texts read as empty; the
// justification is the comment of the first of the return's justifications.
VatFilingOptions readVatFilingOptions(const Json& declaration);
// The body of the options' PATCH, keys in the service's order: texts trimmed, null when empty;
// the justifications as received, the first carrying the edited text (gone when that is empty).
Json vatFilingOptionsBody(const VatFilingOptions& options);

} // namespace kv
