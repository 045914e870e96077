#pragma once
// Everything the review of one import decides without a screen: how it opens (from the
// analysis or from a docked draft), the third party it proposes, the draft it keeps in the
// dock, the checks before a validation, the bodies it sends and what it does with the
// service's duplicate answer. The dialog (ui/import_review_dialog) shows this state and
// writes the user's edits into it; the lines and their money live in the ImportLines it owns.
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "features/documents/logic/import_review_entry.h"
#include "features/imports/logic/import_lines.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/document_import.h"
#include "models/duplicate_candidate.h"
#include "models/json_read.h"
#include "models/third_party.h"

namespace kv {

// Small rules of the third party block, kept apart so they can be read on their own.
namespace importreview {

// Letters and digits only, upper-cased; empty for none (VAT numbers and IBANs alike).
QString normalizeVat(const std::optional<QString>& text);
// The country a VAT number starts with ("EL" is Greece, "GR"); none without a two-letter prefix.
std::optional<QString> guessCountry(const std::optional<QString>& vatNumber);
// Postal code and city at the end of an address ("B-1050 Ixelles" on its own line, or after a
// comma); two empty texts when there is none.
struct PostalPlace {
    QString postalCode;
    QString city;
    bool operator==(const PostalPlace&) const = default;
};
PostalPlace splitAddress(const std::optional<QString>& address);
// The name, then " · " and the VAT number when it has one.
QString thirdPartyLabel(const ThirdParty& party);
// A candidate's key in the dismissed set: its type, ":", its id.
QString candidateKey(const DuplicateCandidate& candidate);
// The 13 countries offered, with `current` first when it is not among them.
QStringList countryChoices(const QString& current);
// The candidate with the highest score, the first on a tie; none for an empty list.
std::optional<DuplicateCandidate> bestDuplicate(const std::vector<DuplicateCandidate>& candidates);
// A confidence as a fraction in [0, 1]: values above 1 are percentages. None stays none.
std::optional<double> confidenceFraction(const std::optional<JsonNumber>& confidence);
// The first of `accounts` numbered exactly like the trimmed suggestion, else the first whose
// number starts with it or with which it starts; none for a blank suggestion.
std::optional<Account> accountFor(const std::vector<Account>& accounts, const QString& suggestion);

inline const QStringList& documentTypes()
{
    static const QStringList types{
        QStringLiteral("invoice"), QStringLiteral("credit_note"), QStringLiteral("receipt"), QStringLiteral("vat_stub"),
        QStringLiteral("parking"), QStringLiteral("proforma"),    QStringLiteral("unknown")};
    return types;
}
inline const QStringList& natures()
{
    static const QStringList list{QStringLiteral("receipt"), QStringLiteral("vat_stub"), QStringLiteral("parking")};
    return list;
}
inline const QStringList& partyLanguages()
{
    static const QStringList list{QStringLiteral("fr"), QStringLiteral("nl"), QStringLiteral("en"),
                                  QStringLiteral("de")};
    return list;
}

} // namespace importreview

// What a review opens with.
struct ImportReviewSetup {
    Company company;
    DocumentImport imp;
    std::vector<Account> accounts;
    std::vector<VatCode> vatCodes;
    std::vector<ThirdParty> thirdParties;
    std::vector<DuplicateCandidate> dismissedDuplicates;
    // The docked draft's data, or none for a fresh review.
    std::optional<Json> draftData;
    bool force = false;
    // The language of a new party when neither the user's nor the dossier's locale names one
    // (ThirdPartyDefaults::language, worked out by the caller who knows the user).
    std::optional<QString> partyLanguage;
};

class ImportReviewState {
public:
    explicit ImportReviewState(ImportReviewSetup setup);
    ~ImportReviewState();
    ImportReviewState(const ImportReviewState&) = delete;
    ImportReviewState& operator=(const ImportReviewState&) = delete;

    const ImportReviewSetup& setup() const { return m_setup; }
    const Company& company() const { return m_setup.company; }
    const DocumentImport& imp() const { return m_setup.imp; }
    const ExtractedDocument& source() const { return m_source; }
    ImportLines& lines() { return *m_lines; }
    const ImportLines& lines() const { return *m_lines; }
    bool linkedToSibling() const { return m_setup.company.isLinkedToBrevalund(); }

    // ---- the form's values (the dialog writes the user's edits here) ---------------------
    QString documentType;
    QString direction;
    std::optional<QString> nature;
    std::optional<QDate> date;
    std::optional<QDate> dueDate;
    QString number;
    QString communication;
    QString currency;
    bool book = false;
    bool push = false;
    bool force = false;

    std::optional<ThirdParty> thirdParty;
    std::optional<QString> detectedVia;
    bool createThirdParty = false;
    bool autoNewThirdParty = false;
    int pickerGeneration = 0;
    QString tpName, tpVat, tpEnterprise, tpAddress, tpPostalCode, tpCity, tpIban, tpBic, tpEmail, tpPhone;
    QString tpCountry = QStringLiteral("BE");
    std::optional<QString> tpLanguage;

    std::vector<DuplicateCandidate> duplicates;
    std::set<QString> dismissed;
    std::vector<MergeOption> mergeOptions;

    // The running action ("save", "validate", "delete") and the message at the top of the form.
    std::optional<QString> busy;
    bool confirmDelete = false;
    std::optional<QString> error;

    // ---- third party ---------------------------------------------------------------------
    QString thirdPartyType() const;
    // The parties of thirdPartyType(), or all of them when none has that type.
    std::vector<ThirdParty> candidates() const;
    // The search field's offers for a typed text (at most 30).
    std::vector<ThirdParty> search(const QString& text) const;
    // The user picked a party: detected "manual", its default account on lines without one.
    void chooseThirdParty(const ThirdParty& party);
    // The search field's text changed: a text that no longer names the chosen party clears it.
    void searchTextEdited(const QString& text);
    void applyThirdPartyDefaults();
    // The direction switch: a party of the other type goes, the picker starts afresh, the lines
    // take the codes and sales accounts of the new direction.
    void setDirection(const QString& value);

    enum class Detection { none, detected, proposed };
    Detection detection() const;

    // ---- duplicates ----------------------------------------------------------------------
    std::optional<DuplicateCandidate> best() const { return importreview::bestDuplicate(duplicates); }
    std::optional<QString> duplicateLevel() const;
    // The import as the resolver is opened with: the review's candidates, level and options.
    DocumentImport importForResolver() const;
    // What the resolver answered, applied; an outcome when the review ends with it.
    std::optional<ImportReviewOutcome> applyResolverAnswer(const DuplicateResolver::Answer& answer);

    // ---- dock ----------------------------------------------------------------------------
    QString dockId() const;
    // The third party's name and the number, else the file's name (the caller puts the
    // translated "dock.title_import" and " · " in front).
    QString dockTitleTail() const;
    Json dockData() const;
    bool dockDirty() const;
    // Takes the usable values of a docked draft.
    void applyDraft(const Json& data);
    bool openedFromDraft() const { return m_setup.draftData.has_value(); }

    // ---- leaving through the service -----------------------------------------------------
    // The first failing check's catalogue key, or none.
    std::optional<QString> validationErrorKey() const;
    ExtractedDocument collect() const;
    Json validationBody() const;
    Json draftBody() const;
    // The service answered "duplicate" with these candidates and options: true when the
    // validation is to be sent again at once with "force" (every candidate was already set
    // aside and force was off); otherwise the review keeps the answer's candidates and
    // options (when it gave any) and the resolver is to open.
    bool takeDuplicateAnswer(const std::vector<DuplicateCandidate>& answerCandidates,
                             const std::vector<MergeOption>& answerOptions);

private:
    void openFromImport();

    ImportReviewSetup m_setup;
    ExtractedDocument m_source;
    std::unique_ptr<ImportLines> m_lines;
    QString m_initialSnapshot;
};

} // namespace kv
