#pragma once
// An IBAN as people type it ("BE68 5390 0754 7034", "be68-5390-0754-7034"): its compact form and
// whether it can be a real account number (ISO 13616).
#include <QString>

namespace kv::iban {

// Upper case, without blanks, dots or dashes.
QString compact(const QString& text);
// The compact form is of a country that issues IBANs, has that country's length, holds letters
// and digits only and its check digits agree (the number, country and check digits moved to
// its end and letters read as 10 to 35, leaves 1 when divided by 97).
bool checks(const QString& text);

} // namespace kv::iban
