#pragma once
// What a dossier's official-status card shows, read from the service's answer: the heading,
// the numbers and check lines, the three status rows, the alerts, the Peppol rows. Every part
// of the answer may be missing or of another kind; what is missing reads as the default status.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/compliance_words.h"

namespace kv {

struct CpPillText {
    QString label;
    CpTone tone = CpTone::neutral;
    bool small = false;
    friend bool operator==(const CpPillText&, const CpPillText&) = default;
};

struct CpRowText {
    QString icon;
    QString label;
    QString sub;
    std::vector<CpPillText> pills; // trailing, in order
};

struct ComplianceCard {
    // From this width on the groups stand in two columns.
    static constexpr int kTwoColumnsFrom = 980;
    // The official check page of the withholding obligation, when the answer names none.
    static const QString& officialRetentionCheckPage();

    QString heading;
    bool demo = false;
    QString numbers;   // VAT number and company number, empty when neither
    QString checkLine; // never checked, or the last check's day
    QString kboUrl;    // empty: no register button

    CpRowText bce;
    CpRowText vat;
    CpRowText retention;
    bool offersRetentionCheck = false;
    QString retentionCheckUrl;

    std::vector<CpRowText> alerts; // one row saying nothing to report when the answer has none
    // The answer's lists make a widget each: past these, a last row or pill counts the rest.
    static constexpr std::size_t kMostAlerts = 20;
    static constexpr qsizetype kMostDocumentTypes = 30;

    CpRowText peppol;
    bool peppolRegistered = false; // the mark drawn as registered
    std::optional<QString> peppolIdentifier;
    std::optional<QString> peppolAccessPoint;
    bool showsDocumentTypes = false;
    QStringList documentTypes;

    static bool twoColumns(int width) { return width >= kTwoColumnsFrom; }
};

// `answer`: the "data" of the compliance answer; `dossierName` the workspace's name for it.
ComplianceCard readComplianceCard(const Json& answer, const QString& dossierName, const QString& zone);

// The sub-object under `key` when it is an object, else an empty one.
const Json& cpMap(const Json& parent, std::string_view key);
// The objects of the list under `key` (entries of another kind skipped).
std::vector<Json> cpObjects(const Json& parent, std::string_view key);

} // namespace kv
