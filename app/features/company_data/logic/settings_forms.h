#pragma once
// The dossier's settings document as the two settings cards edit it: each card is a table of
// sub-forms, each sub-form one object of a section (the VAT section, its declarant...), marked,
// saved and refused on its own. The tables are data; what is read into a sub-form, what a
// typed text is sent as, the body of a save and where a refusal's messages go are the rules
// below, kept apart from the widgets that show them.
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"
#include "services/api_exception.h"

namespace kv {

enum class SettingKind { text, number, amount, toggle, choice, account, journal, regime };

struct SettingField {
    QString key; // the JSON key inside the sub-form's object
    SettingKind kind = SettingKind::text;
    int flex = 1; // shares of the row's width (a row has three)
    QStringList options{};
    QStringList optionKeys{}; // catalogue keys of the options' labels, in the same order
};

struct SettingsSubForm {
    QString section; // "vat" or "auto_entries"
    QString sub;     // the object inside the section; empty: the section object itself
    QString tabKey;
    QString hintKey;
    std::vector<std::vector<SettingField>> rows;

    // The section, then a dot and the object inside it when there is one.
    QString id() const { return sub.isEmpty() ? section : section + u'.' + sub; }
    QString labelKey(const SettingField& field) const { return QStringLiteral("settings.") + id() + u'.' + field.key; }
    std::vector<SettingField> fields() const;
    bool hasRegime() const;
};

// The VAT administration card, then the automatic-entries card.
const std::vector<SettingsSubForm>& vatSubForms();
const std::vector<SettingsSubForm>& autoEntrySubForms();
const SettingsSubForm* findSubForm(const QString& id);

// What a sub-form's fields hold as loaded: key -> value (null when absent).
using SettingValues = std::map<QString, Json>;
SettingValues loadedValues(const SettingsSubForm& form, const Json& settings);
// A value as its field shows it: texts as sent, numbers and booleans by their JSON text.
QString shownText(const Json& value);
// A switch is on for true, 1 and "1".
bool switchOn(const Json& value);
// The journal a value names: an integer, or a text of digits.
std::optional<std::int64_t> journalIdOf(const Json& value);
// The journals offered: the miscellaneous ones, else all of them.
std::vector<Journal> journalChoices(const std::vector<Journal>& journals);
// The periodicity the settings carry, when it is one the regime select knows.
std::optional<QString> periodicityOf(const Json& settings);
inline const QStringList kVatRegimes{QStringLiteral("monthly"), QStringLiteral("quarterly"),
                                     QStringLiteral("franchise"), QStringLiteral("exempt")};

// What a field sends: texts trimmed (null when empty); numbers as integers when they are
// ("4a" stays a text); amounts with "," for "." and blanks dropped, two decimals when they
// read as a plain number ("1e3" and "NaN" stay as typed); the other kinds send what they hold.
Json valueOf(SettingKind kind, const QString& typed, const Json& held);
// Whether a typed number or amount cannot be read as one ("4a", "1e3"): such a field is shown in
// error and its sub-form is not sent. An empty field is readable (it sends none).
bool unreadable(SettingKind kind, const QString& typed);

// The body that saves `form`: the section as `base` holds it with this sub-form's fields
// written over it, and for the VAT page the regime beside the settings.
Json saveBody(const SettingsSubForm& form, const Json& base, const SettingValues& newValues, const QString& vatRegime);

// The messages of a refusal for one field, most precise key first ("settings.<id>.<key>",
// "<id>.<key>", "<section>.<key>", "<key>"), joined by new lines; none without any.
std::optional<QString> errorFor(const SettingsSubForm& form, const QString& key, const FieldErrors& errors);

} // namespace kv
