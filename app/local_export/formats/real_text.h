#pragma once
// Real numbers written the way the service's files write them: the fewest significant digits
// that read back as the same double, laid out as ECMAScript's Number-to-String lays them out
// (plain decimals from 1e-6 up to below 1e21, exponent form with a signed exponent outside).
// The CSV writer, the fingerprint and the archives' manifest
// differ only in what they do with an integral value, so each asks for its own variant here.
#include <QString>

#include <string>

namespace kv {

// ECMAScript's Number::toString: 12.5 "12.5", 100 "100", 1e21 "1e+21", 1.5e-7 "1.5e-7",
// 0.000001 "0.000001", negative zero "0", "NaN", "Infinity", "-Infinity".
void appendEcmaNumber(std::string& out, double value);

// The same, but an integral value written in plain decimals keeps ".0" and negative zero
// keeps its sign: 100 "100.0", 0 "0.0", -0 "-0.0", 1e15 "1000000000000000.0", 1e21
// "1e+21" (no ".0" after an exponent). The fingerprint's and the manifest's reals.
void appendRealWithPoint(std::string& out, double value);

// `appendRealWithPoint` of a non-zero value that is a whole number of hundredths below 1e13
// in size (every amount in euros made from cents), written at `to` (at most 18 bytes); the
// end of what it wrote, or nullptr for any other value, which it leaves to the general rule.
char* writeHundredths(char* to, double value);

QString ecmaNumberText(double value);
QString realWithPointText(double value);

// The decimal digits of the integer toward zero of a finite value, without passing through a
// 64-bit integer: 12.9 "12", -3.7 "-3", 1e20 "100000000000000000000", -0.5 "0". A non-finite
// value gives "0". What an "int" cell prints when it holds a real number.
QString truncatedIntegerText(double value);

} // namespace kv
