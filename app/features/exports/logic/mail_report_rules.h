#pragma once
// The rules of the dialog that mails a report of a dossier: what the service's answers offer
// (templates, recipients, periods, years), the form's choices and how they become the preview
// and send bodies, and how answers and refusals read. Kept apart from the widgets so that the
// rules are tried without a window.
#include <QDate>
#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "models/vat.h"
#include "util/tone.h"

namespace kv {

class ApiException;

namespace mailreport {

// Delays before the preview is asked again: after a choice, and after the last keystroke of a
// burst of typing (so typing sends one request, not one per key).
inline constexpr int kChoiceDelayMs = 50;
inline constexpr int kTypingDelayMs = 700;
// At most this many typed addresses when the service does not say.
inline constexpr int kDefaultMaxTyped = 10;
// From this window width the form and the preview stand side by side.
inline constexpr int kWideFrom = 980;

// What the dialog takes of the service's lists, so that an answer of any length makes a form of
// bounded size; the rows past these are left out.
inline constexpr std::size_t kMaxTemplates = 60;
inline constexpr std::size_t kMaxTemplateParams = 40;
inline constexpr std::size_t kMaxFiscalYears = 60;
inline constexpr std::size_t kMaxVatPeriods = 240;
inline constexpr std::size_t kMaxRecipients = 500;
inline constexpr std::size_t kMaxLocales = 16;
// The page of the history the dialog asks for.
inline constexpr std::size_t kMaxHistory = 50;
// A preview's attachments and warnings, a sent report's recipients.
inline constexpr std::size_t kMaxChips = 40;

// The object elements of a list; nothing for anything else.
std::vector<Json> objectsOf(const Json* value);
// The same, the first `limit` of them.
std::vector<Json> objectsOf(const Json* value, std::size_t limit);
// The first `limit` elements of a list as texts (a preview's attachments and warnings).
QStringList textsOf(const Json* value, std::size_t limit);
// The entries of the history's answer, at most the page asked for.
std::vector<Json> historyEntries(const Json& answer);

// Whether `address` (already trimmed and lower-cased) reads as one e-mail address: no second
// "@", no space, comma, semicolon or angle bracket, and a dot followed by two letters or more
// at its end.
bool isMailAddress(const QString& address);

// The key of the template selected when the dialog opens: the caller's, else "documents" when
// documents were handed over, else "vat_summary"; the first template when the service offers
// none under that key, "custom" when it offers none at all.
QString firstTemplate(const std::optional<QString>& requested, bool hasDocuments, const std::vector<Json>& templates);

// Catalogue keys of the texts shown for service words.
QString groupLabelKey(const Json& group);
QString periodStatusKey(const Json& status);
// The icon name of a template's "icon" word (an envelope for any other).
QString templateIcon(const Json& icon);
// The years of the VAT periods an answer of the templates offers, each once (at most `limit`).
std::vector<int> vatPeriodYears(const Json& templatesAnswer, std::size_t limit);
// The VAT periods of a templates answer take the state the VAT tab shows for them, by its
// rule, from the VAT years read (by year): a period without a return there has no status. A
// period whose year was not read keeps the service's word.
void alignVatPeriodStates(Json& templatesAnswer, const std::map<int, VatYear>& years);
// "<label> · <status>" of a VAT period, and its value ("year-period").
QString periodLabel(const Json& period);
QString periodValue(const Json& period);
// An open year is starred.
QString fiscalYearLabel(const Json& year);
// "Français" for "fr" and the like; any other code in capitals.
QString languageName(const QString& code);

// The user's day at `now`, in their zone: what the unpaid items are shown "as of" until a date
// is picked, and what bounds the picker.
QDate todayOf(const QString& zone, const QDateTime& now);
// Whether a recipient matches the search text (trimmed, any case) by name, address or role.
bool recipientMatches(const QString& search, const Json& recipient);

// The text under the form for a refused send: the demo and a lack of rights by their own
// words, else the field messages one per line, else the service's message.
QString sendRefusalText(const ApiException& e);
// The text of a refused preview: the field messages one per line, else the message.
QString previewRefusalText(const ApiException& e);

// What a send answered, as the window's message says it; `partial` when some sends failed.
struct SendOutcome {
    QString text;
    bool partial = false;
};
SendOutcome sendOutcome(const Json& answer);

// A mailed report of the history as its card shows it.
struct HistoryLine {
    QString icon;
    QString title;
    QString statusText;
    Tone statusTone = Tone::slate;
    bool statusMuted = true; // a status without a colour of its own
    QString meta;            // template · date · sender
};
// Its moment is told in `zone`, the user's.
HistoryLine historyLine(const Json& entry, const std::vector<Json>& templates, const QString& zone);

// Where the dialog stands in a window's overlay `area`, and whether it is the wide one.
struct DialogFrame {
    bool wide = false;
    QRect rect;
};
DialogFrame dialogFrame(const QRect& area);

// What a view opens the dialog with.
struct Opening {
    std::optional<QString> reportTemplate;
    std::vector<std::int64_t> documentIds;
    Json params = Json::object();
};

// The outcome of adding a typed address: whether the field empties, and the message under it.
struct TypedOutcome {
    bool accepted = false;
    QString errorText;
};

// The choices of one open dialog over what the service answered.
class MailReportForm {
public:
    explicit MailReportForm(Opening opening = {});

    // Takes the two answers and selects the first template.
    void load(const Json& templatesAnswer, const Json& recipientsAnswer);

    const std::vector<Json>& templates() const { return m_templates; }
    const std::vector<Json>& fiscalYears() const { return m_fiscalYears; }
    const std::vector<Json>& vatPeriods() const { return m_vatPeriods; }
    const std::vector<Json>& recipients() const { return m_recipients; }
    const QStringList& locales() const { return m_locales; }
    int maxTyped() const { return m_maxTyped; }
    bool canSend() const { return m_canSend; }
    const Opening& opening() const { return m_opening; }

    // The selected template (empty before loading) and its object, if the service offered it.
    const QString& templateKey() const { return m_template; }
    const Json* templateDef() const;
    // Its label, else its key.
    QString templateLabel() const;

    // Selects a template afresh: its defaults, the documents, and the caller's values when it
    // is the first selection or the caller's template; gives the payment reference it holds.
    QString selectTemplate(const QString& key, bool initial = false);
    const Json& params() const { return m_params; }
    void setParam(const std::string& name, Json value);
    // Stores "year" and "period" from a period's value.
    void setPeriod(const QString& value);
    // The stored period's value, empty when none is stored.
    QString periodChoice() const;

    const QStringList& selected() const { return m_selected; }
    bool isSelected(const QString& id) const { return m_selected.contains(id); }
    void setSelected(const QString& id, bool on);
    const QStringList& typed() const { return m_typed; }
    TypedOutcome addTyped(const QString& text);
    void removeTyped(const QString& address);

    std::optional<QString> locale;
    bool ccMe = false;
    QString message;
    QString paymentReference;
    QString subject;
    QString body;

    bool paramsReady() const;
    // The request: without recipients for the preview (with the name it greets), with them
    // for the send.
    Json requestBody(bool withRecipients) const;
    std::optional<QString> firstSelectedName() const;
    // Ticked recipients and typed addresses, and the sender when a copy is asked for.
    int recipientCount() const;
    // "Name <address>" of each ticked recipient, then each typed address.
    QStringList confirmationLines() const;
    // The unpaid items' date: the stored one, else `today`.
    QDate asOf(const QDate& today) const;

private:
    Opening m_opening;
    std::vector<Json> m_templates;
    std::vector<Json> m_fiscalYears;
    std::vector<Json> m_vatPeriods;
    std::vector<Json> m_recipients;
    QStringList m_locales;
    int m_maxTyped = kDefaultMaxTyped;
    bool m_canSend = true;
    QString m_template;
    Json m_params = Json::object();
    QStringList m_selected;
    QStringList m_typed;
};

} // namespace mailreport
} // namespace kv
