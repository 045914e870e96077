#pragma once
// What the Peppol registration works out before asking the service: the participant
// identifier a dossier would receive and the contact details found in its settings.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/company.h"
#include "models/json_read.h"
#include "models/peppol.h"
#include "services/endpoints/peppol.h"
#include "util/tone.h"

namespace kv {

// A Belgian dossier with an enterprise number that checks (the VAT number when it has no
// enterprise number at all; an empty one counts as given) is registered under its ten digits
// (0208); any other dossier under its VAT number, when that checks, in its normal form with its
// country's scheme (BE 9925, FR 9957, LU 9938, NL 9944, DE 9930); none when neither applies.
std::optional<QString> plannedParticipantId(const Company& company);

// The first non-blank text under `key` in a tree of settings, trimmed: the map's own entry
// first, then each of its values in order, depth first. Lists are not searched.
std::optional<QString> findSetting(const Json& settings, std::string_view key);

// ---- the registration's state as the status card shows it ------------------------------------

// The badge of an effective status: its tone and its Material icon name. Any status the
// interface does not know reads as "none".
Tone peppolStatusTone(const QString& status);
QString peppolStatusIcon(const QString& status);

// What the status card offers for a state; `linkedToSibling`: the dossier comes from the sibling
// product, which then takes the requests about a registration it manages.
struct PeppolStatusCard {
    bool canRegister = false;
    bool canDelete = false;
    bool siblingRequests = false;
    // The violet banner of a registration held elsewhere, and whether it names the provider.
    bool externalBanner = false;
    bool namesProvider = false;
    bool providerMissing = false;
    bool showsBlockers = false;
    // Whether one of the blockers is the dossier's to fix (the settings tab is offered).
    bool offersSettings = false;
};
PeppolStatusCard peppolStatusCard(const PeppolStatus& status, bool linkedToSibling);

// The catalogue key that words blocker `index` ("peppol.blocker." + its code), none when the
// service gave no code at that position; the screen falls back to the server's text when the
// key has no text.
std::optional<QString> peppolBlockerKey(const PeppolStatus& status, int index);

// The provider account: "#12 Name", "#" alone when the account has no id, the identity's bare
// account number without an account record, empty with neither.
QString peppolAccountText(const PeppolStatus& status);

// ---- the registration and deregistration dialogs ------------------------------------------------

inline const QStringList kPeppolRegisterOptions = {QStringLiteral("round_before_sum"),
                                                   QStringLiteral("apply_taxes_per_line"),
                                                   QStringLiteral("registered_for_empl_tax")};

struct PeppolRegisterInput {
    QString email;
    std::optional<QString> phone;
    Json options = Json::object();
};
// The trimmed e-mail when it holds an "@", the trimmed phone unless blank; none (the dialog
// says the e-mail is wanted) otherwise.
std::optional<PeppolRegisterInput> acceptRegistration(const QString& email, const QString& phone,
                                                      const Json& options);

inline const QStringList kPeppolDeleteReasons = {QStringLiteral("expensive"), QStringLiteral("accountant"),
                                                 QStringLiteral("other")};

struct PeppolDeleteInput {
    QString reasonType;
    std::optional<QString> customReason; // only for "other", trimmed
};
// None while no reason is chosen, or "other" comes without a text.
std::optional<PeppolDeleteInput> acceptDeletion(const std::optional<QString>& reason, const QString& customReason);

// ---- transport, documents, look-up and the provider's log ---------------------------------------

struct PeppolTransportSwitch {
    QStringView name; // the transport's key, and the tail of its catalogue keys
    QStringView icon;
};
inline constexpr std::array<PeppolTransportSwitch, 7> kPeppolTransportSwitches{{
    {u"enabled", u"power"},
    {u"reception", u"move_to_inbox"},
    {u"invoice", u"receipt_long"},
    {u"credit_note", u"undo"},
    {u"self_billing", u"swap_horiz"},
    {u"order", u"shopping_cart"},
    {u"application_response", u"mark_email_read"},
}};
// The switches change the registration only once it is active here and the state carries them.
bool peppolTransportEditable(const PeppolStatus& status);

struct PeppolDocumentGroup {
    QString family; // empty: the types without a family
    std::vector<PeppolDocumentType> types;
};
// The types by family in the order each family first occurs; a missing and an empty family
// are one group.
std::vector<PeppolDocumentGroup> groupPeppolDocuments(const std::vector<PeppolDocumentType>& types);
int countSupported(const std::vector<PeppolDocumentType>& types, const QStringList& supportedIds);

enum class PeppolLookupMode { identifier, vat };
inline const QStringList kPeppolLookupCountries = {QStringLiteral("BE"), QStringLiteral("FR"), QStringLiteral("LU"),
                                                   QStringLiteral("NL"), QStringLiteral("DE")};
// The dossier's country when the look-up knows it, else Belgium.
QString peppolLookupCountryFor(const QString& countryPack);
// The question for a typed text: the identifier as typed (trimmed), or the VAT number without
// blanks or dots in upper case with the chosen country. None for a blank text.
std::optional<PeppolLookupQuery> peppolLookupQuery(PeppolLookupMode mode, const QString& typed,
                                                   const QString& country);

// The tone of a provider call's HTTP status: green below 300, amber to 499, red from 500 and
// for a call that got no answer.
Tone peppolLogTone(std::optional<std::int64_t> status);

} // namespace kv
