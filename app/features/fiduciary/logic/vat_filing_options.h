#pragma once
// The filing options of a VAT return as the options dialog reads them from the return and
// sends them back: three switches, the reference of the return it replaces, one justification
// of the service's warnings and a comment.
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
};

// Only the JSON value true turns a switch on; absent or null texts read as empty; the
// justification is the comment of the first of the return's justifications.
VatFilingOptions readVatFilingOptions(const Json& declaration);
// The body of the options' PATCH, keys in the service's order: texts trimmed, null when empty;
// one justification when its text is not empty, else none.
Json vatFilingOptionsBody(const VatFilingOptions& options);

} // namespace kv
