#pragma once
// The firm settings' identity form without a widget: the ten fields, the country and language
// selects, when an answer refills what the user typed, the body a save sends, and how a refusal
// spreads its messages over the fields.
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>

#include "models/firm.h"
#include "models/json_read.h"
#include "services/api_exception.h"

namespace kv::firm_settings {

inline constexpr std::array<const char*, 10> kFields = {
    "name",  "enterprise_number", "vat_number", "itaa_number", "email",
    "phone", "website",           "address",    "postal_code", "city"};
const QStringList& offeredCountries();
const QStringList& offeredLanguages();
// The offered codes, and the firm's own stored code after them when it is none of them: a
// code the list does not know is kept, never replaced by the first entry.
QStringList countriesFor(const QString& stored);
QStringList languagesFor(const QString& stored);

// "{token}-{synced_at in ms}" (0 without a date): the firm version the form was filled from.
QString fillKey(const Firm& firm);

class FirmForm {
public:
    // Copies the firm into the form unless it was already filled from this version (or when
    // forced); answers whether it did. A refill clears dirty.
    bool fill(const Firm& firm, bool force);

    QString value(const QString& field) const;
    void setValue(const QString& field, const QString& text);
    const QString& country() const { return m_country; }
    const QString& language() const { return m_language; }
    void setCountry(const QString& code);
    void setLanguage(const QString& code);
    bool dirty() const { return m_dirty; }

    // The name is the one required field.
    std::optional<QString> nameError() const;
    // Keys in their order; the name trimmed (never null), the others trimmed or null.
    Json saveBody() const;

    // Field -> its messages; "firm" holds those of the whole form.
    std::map<QString, QStringList> errors;
    // A refusal's field errors; answers whether there were any (else the snack shows the
    // service's message alone).
    bool takeFieldErrors(const FieldErrors& fieldErrors);
    QString errorText(const QString& field) const;

private:
    std::map<QString, QString> m_values;
    QString m_country = QStringLiteral("BE");
    QString m_language = QStringLiteral("fr");
    bool m_dirty = false;
    std::optional<QString> m_fillKey;
};

// The website without a lower-case "http://" or "https://" at its start.
QString websiteShown(const QString& website);
// City, VAT number and website as the header line joins them.
QString headerLine(const Firm& firm);

} // namespace kv::firm_settings
