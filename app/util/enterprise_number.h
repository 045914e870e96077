#pragma once
// A company number as typed or stored (Belgian enterprise number, French SIREN/SIRET/VAT,
// Dutch, Luxembourg or German numbers, with or without country prefix), split into its country
// and the national part grouped the way that country writes it.
#include <QString>
#include <QStringList>

namespace kv {

struct EnterpriseNumber {
    QString country; // two upper-case letters
    QString number;  // grouped for display, or the cleaned text when it is no number

    // A prefix in the text wins over `defaultCountry`; anything not two letters long gives "BE".
    static EnterpriseNumber parse(const QString& raw, const QString& defaultCountry);

    QString display() const; // "BE 0123.456.789", or the country alone
    QString compact() const; // "BE0123456789"

    bool operator==(const EnterpriseNumber&) const = default;
};

namespace detail {
// Consecutive pieces of the given sizes, the rest as a last piece, joined with `separator`.
QString groupDigits(const QString& text, const QList<int>& sizes, const QString& separator);
// True for a non-empty text of the digits 0-9 only (no other script's digits).
bool allDigits(const QString& s);
} // namespace detail

} // namespace kv
