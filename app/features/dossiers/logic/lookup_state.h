#pragma once
// The side of the lookup fields that holds no widget: the service calls they make (each a
// coroutine owning its inputs), the caches shared by every field of the run, and the rules
// that turn typed text, hits and answers into what a field shows. Kept apart from the views
// so the rules can be tested without a window.
#include <QHash>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>
#include <vector>

#include "models/company.h"
#include "models/company_sheet.h"
#include "models/lookup.h"

namespace kv {

class ApiClient;

namespace lookup {

// One request each; `token` empty = outside a dossier.
QCoro::Task<LookupCapabilities> capabilities(ApiClient* api, QString country, QString token);
QCoro::Task<CompanyLookupResult> search(ApiClient* api, QString q, QString token, QString country);
QCoro::Task<CompanySheet> company(ApiClient* api, QString number, QString token, QString country);
QCoro::Task<VatCheckResult> vat(ApiClient* api, QString number, QString token, QString country);
QCoro::Task<QuickVerifyResult> quickVerify(ApiClient* api, QString token, QString country,
                                           std::optional<QString> enterpriseNumber, std::optional<QString> vat);
QCoro::Task<std::vector<CityHit>> cities(ApiClient* api, QString q, QString token, QString country);
QCoro::Task<std::vector<StreetHit>> streets(ApiClient* api, QString token, QString country, QString q, QString zipcode);
QCoro::Task<std::vector<NaceCode>> nace(ApiClient* api, QString token, QString country, int limit, QString q);
QCoro::Task<std::vector<LegalForm>> legalForms(ApiClient* api, QString token, QString country);

} // namespace lookup

// What the service offers per country, asked once per run; callers that ask while the
// request runs share it. A failed request leaves no entry (the next caller asks again) and
// answers the country's fallback.
class LookupCapabilityCache {
public:
    static QCoro::Task<LookupCapabilities> of(ApiClient* api, QString country, QString token);
    static void clear(); // tests
};

// The legal forms of each country for the run, common forms first.
class LegalFormCache {
public:
    static QCoro::Task<std::vector<LegalForm>> load(ApiClient* api, QString country, QString token);
    // The form of a code (else of an abbreviation), ignoring case, in the cached list.
    static std::optional<LegalForm> resolve(const QString& country, const std::optional<QString>& code);
    static void put(const QString& country, std::vector<LegalForm> forms); // tests and load
    static void clear();
};

// NACE labels found during the run, in the language of the moment they were found.
class NaceLabelCache {
public:
    static QString key(const QString& country, const QString& code);
    static QHash<QString, QString>& map();
};

namespace lookup {

// ---- legal forms ------------------------------------------------------------------------
std::vector<LegalForm> commonFirst(std::vector<LegalForm> forms);
// Short name, then " · " and the label when it says more.
QString legalFormDisplay(const LegalForm& form, const QString& language);
std::vector<LegalForm> filterLegalForms(const std::vector<LegalForm>& forms, const QString& text,
                                        const std::optional<LegalForm>& selected, const QString& language);
// The form chosen by text left in the field: its display, or its short name in any case.
std::optional<LegalForm> legalFormForText(const std::vector<LegalForm>& forms, const QString& trimmed,
                                          const QString& language);
struct LegalFormPayload {
    std::optional<QString> label;
    std::optional<QString> code;
    bool operator==(const LegalFormPayload&) const = default;
};
LegalFormPayload legalFormPayload(const QString& country, std::optional<LegalForm> form,
                                  const std::optional<QString>& code, const std::optional<QString>& originalCode,
                                  const std::optional<QString>& originalLabel, const QString& language);

// ---- NACE codes -------------------------------------------------------------------------
QString naceDisplay(const QString& code, const QString& label);
// The values with the code added (main when none is main yet); none when it is already there.
std::optional<std::vector<CompanyNace>> naceAdd(const std::vector<CompanyNace>& values, const NaceCode& code,
                                                const QString& language);
std::vector<CompanyNace> naceSetMain(const std::vector<CompanyNace>& values, const QString& code);
std::vector<CompanyNace> naceRemove(const std::vector<CompanyNace>& values, const QString& code);
QString naceLabelOf(const CompanyNace& value, const QString& country);

// ---- company search ---------------------------------------------------------------------
// Digits of enterprise and VAT numbers (more than seven) to a logo address, in insertion order.
using LogoMap = std::vector<std::pair<QString, QString>>;
LogoMap logosOf(const std::vector<Company>& dossiers);
std::optional<QString> linkedLogo(const LogoMap& logos, const CompanyLookupHit& hit);
QString hitSubtitle(const CompanyLookupHit& hit);
// The status badge's text key or the status itself; empty when the hit has no status.
QString hitStatusText(const CompanyLookupHit& hit);
// At most eight hits worth a background check.
std::vector<CompanyLookupHit> verifyCandidates(const std::vector<CompanyLookupHit>& hits,
                                               const QHash<QString, QuickVerifyResult>& verdicts,
                                               const QSet<QString>& verifying);
struct VerdictMarks {
    bool any = false;
    bool peppolShown = false;
    bool peppol = false;
    bool pulsing = false;
    bool euShown = false;
    bool euValid = false;
    QString euTooltipKey;
};
VerdictMarks verdictMarks(const CompanyLookupHit& hit, const std::optional<QuickVerifyResult>& verdict, bool pending);

enum class Tone { none, error, success, muted };
struct Message {
    QString text;
    Tone tone = Tone::none;
};
// The line under the company field, by precedence.
Message companyMessage(const std::optional<QString>& error, bool notConfigured, const std::optional<QString>& info,
                       bool noResults, const QString& text);

// ---- VAT number field -------------------------------------------------------------------
class VatFieldState {
public:
    // Runs on every change of the text; true when what the field shows changed.
    bool recompute(const QString& text, const QString& country);
    void setChecked(VatCheckResult result, QString number)
    {
        m_check = std::move(result);
        m_verified = std::move(number);
    }
    void setError(std::optional<QString> message) { m_error = std::move(message); }
    std::optional<bool> formatValid() const { return m_valid; }
    const std::optional<VatCheckResult>& check() const { return m_check; }
    Message status() const;

private:
    std::optional<bool> m_valid;
    std::optional<VatCheckResult> m_check;
    QString m_verified;
    std::optional<QString> m_error;
};

// "BE · Belgique", or the code alone without a catalogue text.
QString countryLabel(const QString& code);

} // namespace lookup
} // namespace kv
