/*
 * Keeps the typed texts in a map under the service's field names, so filling, reading, saving and
 * showing errors all go by the same keys. fill() copies a firm in and remembers its version key,
 * the setters mark the form dirty, saveBody() turns it into the request, and takeFieldErrors()
 * spreads a refusal over the fields. The names in kFields and in the member table must stay in
 * step: one missing from the table would be filled as empty.
 */
#include "features/firm_admin/logic/firm_form.h"

#include <QRegularExpression>

namespace kv::firm_settings {

using namespace Qt::StringLiterals;
using namespace kv::json;

namespace {

// The nine optional fields of the form, by name; the name is the one that is always there.
using OptionalText = std::optional<QString> Firm::*;
const std::array<std::pair<const char*, OptionalText>, 9> kOptionalFields = {{
    {"enterprise_number", &Firm::enterpriseNumber},
    {"vat_number", &Firm::vatNumber},
    {"itaa_number", &Firm::itaaNumber},
    {"email", &Firm::email},
    {"phone", &Firm::phone},
    {"website", &Firm::website},
    {"address", &Firm::address},
    {"postal_code", &Firm::postalCode},
    {"city", &Firm::city},
}};

// An unknown name and a field without a value both give none; fill() turns either into an empty
// text.
std::optional<QString> storedValue(const Firm& firm, const QString& field)
{
    if (field == u"name"_s)
        return firm.name;
    for (const auto& [key, member] : kOptionalFields)
        if (field == QLatin1String(key))
            return firm.*member;
    return std::nullopt;
}

// With "CH" stored the countries are BE, FR, LU, NL, DE, CH; with "FR" or nothing stored the list
// stays as offered. The comparison minds case.
QStringList withStored(const QStringList& offered, const QString& stored)
{
    QStringList out = offered;
    if (!stored.isEmpty() && !out.contains(stored))
        out.append(stored);
    return out;
}

} // namespace

const QStringList& offeredCountries()
{
    static const QStringList codes = {u"BE"_s, u"FR"_s, u"LU"_s, u"NL"_s, u"DE"_s};
    return codes;
}

const QStringList& offeredLanguages()
{
    static const QStringList codes = {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s};
    return codes;
}

QStringList countriesFor(const QString& stored) { return withStored(offeredCountries(), stored); }
QStringList languagesFor(const QString& stored) { return withStored(offeredLanguages(), stored); }

QString fillKey(const Firm& firm)
{
    // Token "abc" synced at 1700000000000 ms gives "abc-1700000000000", and "abc-0" without a
    // date. Undated answers for one firm thus share a key, and only a forced fill takes the later
    // ones.
    const qint64 ms = firm.syncedAt ? firm.syncedAt->toMSecsSinceEpoch() : 0;
    return firm.publicToken + u"-"_s + QString::number(ms);
}

bool FirmForm::fill(const Firm& firm, bool force)
{
    const QString key = fillKey(firm);
    // An answer of the same version leaves unsaved typing alone. A new sync date or another firm
    // overwrites it, dirty or not. The first fill always passes, as no key is held yet.
    if (!force && m_fillKey == key)
        return false;
    m_fillKey = key;
    for (const char* f : kFields) {
        const QString field = QString::fromLatin1(f);
        m_values[field] = storedValue(firm, field).value_or(QString());
    }
    m_country = firm.countryCode.isEmpty() ? u"BE"_s : firm.countryCode;
    m_language = firm.locale.isEmpty() ? u"fr"_s : firm.locale;
    m_dirty = false;
    return true;
}

QString FirmForm::value(const QString& field) const
{
    const auto it = m_values.find(field);
    return it == m_values.end() ? QString() : it->second;
}

void FirmForm::setValue(const QString& field, const QString& text)
{
    // Setting the text already held does not make the form dirty, unlike the country and language
    // setters, which mark it each time.
    if (value(field) == text)
        return;
    m_values[field] = text;
    m_dirty = true;
}

void FirmForm::setCountry(const QString& code)
{
    m_country = code.isEmpty() ? u"BE"_s : code;
    m_dirty = true;
}

void FirmForm::setLanguage(const QString& code)
{
    m_language = code.isEmpty() ? u"fr"_s : code;
    m_dirty = true;
}

std::optional<QString> FirmForm::nameError() const
{
    if (value(u"name"_s).trimmed().isEmpty())
        return u"firm.required"_s;
    return std::nullopt;
}

Json FirmForm::saveBody() const
{
    Json body = Json::object();
    for (const char* f : kFields) {
        const QString text = value(QString::fromLatin1(f)).trimmed();
        // The string_view compares characters; comparing the two pointers would not. A phone of
        // only spaces is sent as null, but a blank name as an empty text, so nameError() is to be
        // asked before saving.
        if (std::string_view(f) == "name" || !text.isEmpty())
            body[f] = toUtf8(text);
        else
            body[f] = nullptr;
    }
    body["country_code"] = toUtf8(m_country);
    body["locale"] = toUtf8(m_language);
    return body;
}

bool FirmForm::takeFieldErrors(const FieldErrors& fieldErrors)
{
    // Messages of an earlier refusal go first. Fields with an empty list get no entry, so a
    // non-empty map means there is something to show.
    errors.clear();
    for (const auto& [field, messages] : fieldErrors)
        if (!messages.isEmpty())
            errors[field] += messages;
    return !errors.empty();
}

QString FirmForm::errorText(const QString& field) const
{
    const auto it = errors.find(field);
    return it == errors.end() ? QString() : it->second.join(u'\n');
}

QString websiteShown(const QString& website)
{
    static const QRegularExpression scheme(u"^https?://"_s);
    QString out = website;
    return out.remove(scheme);
}

QString headerLine(const Firm& firm)
{
    QStringList parts;
    if (firm.city)
        parts << *firm.city;
    if (firm.vatNumber)
        parts << *firm.vatNumber;
    if (firm.website)
        parts << websiteShown(*firm.website);
    return parts.join(u" · "_s);
}

} // namespace kv::firm_settings
