#pragma once
// The recipients of one address field of the e-mail dialog, without a widget: the addresses
// already taken (the chips), the text still being typed and the first piece of it that is not
// an address. Typing a separator (comma, semicolon or white space) turns what came before it
// into recipients; Enter and sending do the same with the rest. The field widget only mirrors
// this state and forwards the user's keys.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "models/third_party.h"

namespace kv::sendmail {

// At most this many contacts are suggested under a field.
inline constexpr int kMaxSuggestions = 6;

// Commas, semicolons and white space, in runs.
const QRegularExpression& separators();
// A non-empty local part, "@", a domain with at least one "." and non-empty parts around it;
// no white space, "@", ",", ";", "<" or ">" anywhere else.
bool isEmailAddress(const QString& text);
// The trimmed, non-empty pieces of `text` between separators.
QStringList splitRecipients(const QString& text);

class RecipientsInput {
public:
    // `values` is the dialog's list, changed in place; `exclude` the other field's list (only
    // its addresses are kept out of the suggestions). Both must outlive the helper.
    explicit RecipientsInput(QStringList& values, const QStringList* exclude = nullptr);

    // Called after every change of the recipients.
    std::function<void()> onChanged;

    const QStringList& values() const { return m_values; }
    // The text of the input as it should read now.
    const QString& input() const { return m_input; }
    // The first piece that was not an address, while its message stands.
    const std::optional<QString>& invalid() const { return m_invalid; }
    // "mail.error_invalid_email" naming that piece; empty when clear.
    QString errorText() const;

    // Every address in `text` joins the recipients (once, letter case ignored); the first
    // piece that is not one stays in the input. True when every piece was an address.
    bool addAll(const QString& text);
    // The user changed the input's text to `text`.
    void onInput(const QString& text);
    // Enter in the input.
    void submit();
    // Backspace in an empty input removes the last recipient; true when it did (the key is
    // then consumed).
    bool backspace();
    void remove(const QString& address);
    // A suggested contact's address joins the recipients; the input is cleared.
    void pick(const ThirdParty& contact);
    // The text still in the input turned into recipients; true when nothing invalid is left.
    bool commitPending();

    // Whether the recipients hold `address`, letter case ignored.
    bool has(const QString& address) const;
    // The contacts that match the typed text, outside both fields' recipients, at most six.
    std::vector<ThirdParty> suggestions(const std::vector<ThirdParty>& contacts) const;

private:
    void changed();

    QStringList& m_values;
    const QStringList* m_exclude;
    QString m_input;
    std::optional<QString> m_invalid;
};

} // namespace kv::sendmail
