#pragma once
// The fingerprint of a report: SHA-256 over the report's header and each
// section's kind, title and displayed values, each value written as compact JSON by the
// writer below and fed to the digest piece by piece (the hashed text is never built whole).
#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <string_view>

#include "local_export/report/report.h"

namespace kv {

// A SHA-256 digest (OpenSSL EVP) fed in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest of everything fed, as 64 lower-case hexadecimal digits; the digest is then
    // spent (feed nothing more).
    QString hex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// The compact JSON of the fingerprint, exactly as the service writes it, appended as UTF-8.
namespace report_json {
// A text between double quotes: \" and \\, \b \t \n \f \r, other controls below 32 as \u00xx,
// a lone surrogate code unit as \udxxx (read from the UTF-16 text before any conversion);
// everything else, "/" and non-ASCII letters included, as its UTF-8 bytes.
void appendString(std::string& out, QStringView text);
// null, true/false, a whole number in decimal, a real number in its shortest round-trip form
// keeping ".0" when whole (exponent form from 1e21 and below 1e-6), a text as above. A
// non-finite real, which no cell may hold, is written null.
void appendValue(std::string& out, const ReportValue& value);
void appendValue(std::string& out, const CellView& value);
} // namespace report_json

// The report's fingerprint.
QString reportFingerprint(const Report& report);

} // namespace kv
