#pragma once
// The values of a party's sheet as the user edits them: the text fields under their record keys
// and the choices, filled from a record, carried through the dock as a draft, and sent as the
// save payload. Pure: the sheet's view owns one and redraws from it.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "models/account_chart.h"
#include "models/bookkeeping.h"
#include "models/json_read.h"
#include "models/third_party.h"

namespace kv {

namespace third_party_form {
// The text fields, in the form's order; their keys are the record's and the payload's.
inline constexpr std::array<const char*, 22> kTextKeys = {"code",
                                                          "name",
                                                          "contact_name",
                                                          "category",
                                                          "enterprise_number",
                                                          "address",
                                                          "house_number",
                                                          "box",
                                                          "address_line_2",
                                                          "postal_code",
                                                          "city",
                                                          "phone",
                                                          "fax",
                                                          "email",
                                                          "website",
                                                          "vat_number",
                                                          "profession_281_50",
                                                          "iban",
                                                          "bic",
                                                          "bank_account",
                                                          "payment_terms_days",
                                                          "notes"};
// The choices the selects offer by themselves.
QStringList listedCountries();
QStringList listedLanguages();
QStringList listedCurrencies();
QStringList listedVatStatuses();
QStringList listedForm28150Types();
// The entries of a select: the listed ones, then the current value when it is none of them, so
// a value another program stored shows and goes back unchanged.
QStringList offered(const QStringList& listed, const QString& current);
} // namespace third_party_form

struct ThirdPartyFormValues {
    std::map<QString, QString> texts; // every key of kTextKeys, as typed
    QString country = QStringLiteral("BE");
    std::optional<QString> language;
    QString currency = QStringLiteral("EUR");
    QString vatStatus = QStringLiteral("subject");
    QString form28150 = QStringLiteral("none");
    bool naturalPerson = false;
    std::optional<std::int64_t> defaultVatCodeId;
    std::optional<VatCode> defaultVatCode; // the loaded code, else the record's own object
    std::optional<std::int64_t> defaultAccountId;
    std::optional<Account> defaultAccount;
    std::optional<QString> legalFormCode;
    std::optional<QString> naceCode;

    ThirdPartyFormValues();

    QString text(const QString& key) const;
    void setText(const QString& key, const QString& value);
    // Trimmed; none when nothing is left.
    std::optional<QString> trimmed(const QString& key) const;

    // From a record (none: a new party). `kindByHand` keeps the user's choice of business or
    // individual; otherwise a record not marked as a natural person takes the guess.
    static ThirdPartyFormValues fromParty(const ThirdParty* party, const std::vector<VatCode>& vatCodes,
                                          const std::vector<Account>& accounts, bool kindByHand = false);

    // The dock's draft of these values.
    Json draftData(std::optional<std::int64_t> partyId, const QString& kind) const;
    // Lays a draft over the values; values it does not hold, or holds wrongly typed or outside
    // the lists, leave the current ones.
    void applyDraft(const Json& data, const std::vector<VatCode>& vatCodes, const std::vector<Account>& accounts);
    // What a save sends. A new party with an empty code sends no code, so the service numbers it.
    Json payload(const QString& kind, bool isNew) const;
};

// The accounts a party's default account is chosen among: income (class 7) for a customer,
// expenses (class 6) for a supplier, in the chart's order.
AccountChart defaultAccountsFor(const AccountChart& chart, const QString& kind);

// The text of a record's field by its form key (empty when the record has none).
QString thirdPartyFieldText(const ThirdParty& party, const QString& key);

// The dock's id of a sheet: one per party, and one new customer and one new supplier per dossier.
QString thirdPartyDockId(const DossierToken& companyToken, std::optional<std::int64_t> partyId, const QString& kind);
// The dock's title: "Tiers · name" for a party, "Nouveau client · name" for a new one.
QString thirdPartyDockTitle(bool isNew, const QString& kind, const QString& name);

// The art. 30bis row shows in a Belgian dossier for a Belgian party: by its country, else by a
// VAT number that starts with BE once blanks, dots and dashes are gone.
bool showsRetainment(const QString& countryPack, const QString& partyCountry, const QString& vatNumberText);

// What the sheet knows of the party's checks: VIES, Peppol, the register and art. 30bis.
struct ThirdPartyCheckState {
    std::optional<bool> viesValid;
    std::optional<QString> viesName;
    std::optional<QDateTime> viesCheckedAt;
    std::optional<bool> peppolRegistered;
    std::optional<QString> peppolIdentifier;
    std::optional<QDateTime> peppolCheckedAt;
    QString activityStatus = QStringLiteral("unknown");
    std::optional<QDateTime> activityCheckedAt;
    std::optional<QDateTime> inactiveSince;
    std::optional<QString> registryStatusLabel;
    std::optional<QString> retainmentStatus;
    std::optional<std::int64_t> retainmentFiscalPct;
    std::optional<std::int64_t> retainmentSocialPct;
    std::optional<QDateTime> retainmentExpiresAt;
    std::optional<QDateTime> retainmentCheckedAt;
    bool viesUnavailable = false;
    int revision = 0; // rises whenever a check or an applied sheet changed the party

    static ThirdPartyCheckState of(const ThirdParty* party);
    void applyRetainment(const ThirdParty* party);
    // The answer of a check from the VIES block, `now` standing in for a missing check time.
    void mergeCheck(const ThirdParty& answer, const QDateTime& now);
    // The party the activity tab's check returned: VIES and art. 30bis only.
    void mergeActivityChecked(const ThirdParty& party);
    // Refused by VIES while the register says the company is active: not VAT registered yet.
    bool notVatRegistered() const { return viesValid == false && activityStatus == u"active"; }

private:
    // What the party says of VIES (each value kept when it says nothing) and, when it carries a
    // retention answer, its five retention values.
    void takeViesAndRetainment(const ThirdParty& party);
};

} // namespace kv
