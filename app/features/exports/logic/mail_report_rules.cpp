/*
 * Turns the service's JSON answers about mailing a report into what a dialog shows, and the user's
 * choices back into request bodies. The free functions hold no state: they read JSON tolerantly,
 * through mailText and objectsOf, and give labels, icons, texts and geometry. MailReportForm keeps
 * the state of one dialog. Its load() copies the lists out of the two answers and then selects a
 * template, which rebuilds the parameters; the setters change them, paramsReady() tells whether
 * they are complete and requestBody() puts them together. VAT period states have to be aligned on
 * the templates answer before load(), because the form keeps its own copies of the rows.
 */
#include "features/exports/logic/mail_report_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include "features/vat/logic/vat_period_rules.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "util/user_time.h"

namespace kv::mailreport {

using namespace Qt::StringLiterals;

namespace {

// A text member as text; numbers and the like as the service prints them; empty when absent.
QString mailText(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    return json::absent(value) ? QString() : json::textOf(value);
}

bool isVatTemplate(const QString& key) { return key == u"vat_summary"_s || key == u"vat_reminder"_s; }

// The field names are dropped and only their messages kept. The result is empty when no field was
// refused, which is how previewRefusalText() knows to use the general message.
QString joinedFieldMessages(const ApiException& e)
{
    QStringList lines;
    for (const auto& [field, messages] : e.fieldErrors)
        lines.append(messages);
    return lines.join(u'\n');
}

} // namespace

std::vector<Json> objectsOf(const Json* value) { return objectsOf(value, std::numeric_limits<std::size_t>::max()); }

// The limit counts the objects kept, not the elements read: with a limit of 2, a list of one
// number and three objects gives the first two objects. The result holds copies, so it outlives
// the answer.
std::vector<Json> objectsOf(const Json* value, std::size_t limit)
{
    std::vector<Json> out;
    if (!value || !value->is_array())
        return out;
    for (const Json& element : *value) {
        if (out.size() >= limit)
            break;
        if (element.is_object())
            out.push_back(element);
    }
    return out;
}

// Unlike objectsOf(), no element is skipped for its type, so each one read counts towards the
// limit.
QStringList textsOf(const Json* value, std::size_t limit)
{
    QStringList out;
    if (!value || !value->is_array())
        return out;
    for (const Json& element : *value) {
        if (std::size_t(out.size()) >= limit)
            break;
        out.append(json::textOf(element));
    }
    return out;
}

std::vector<Json> historyEntries(const Json& answer) { return objectsOf(json::at(answer, "data"), kMaxHistory); }

// The whole text must match. The domain may hold several dots, but what follows the last one must
// be letters: an ending of ".c" fails and ".co" passes.
bool isMailAddress(const QString& address)
{
    // Case-sensitive on purpose: the address is lower-cased before it is checked.
    static const QRegularExpression pattern(uR"(^[^@\s,;<>]+@[^@\s,;<>]+\.[a-zA-Z]{2,}$)"_s);
    return pattern.match(address).hasMatch();
}

// A requested key that is not offered does not fall back to "documents", even when documents were
// handed over: the first template is taken instead.
QString firstTemplate(const std::optional<QString>& requested, bool hasDocuments, const std::vector<Json>& templates)
{
    const QString wanted = requested.value_or(hasDocuments ? u"documents"_s : u"vat_summary"_s);
    for (const Json& t : templates)
        if (mailText(t, "key") == wanted)
            return wanted;
    return templates.empty() ? u"custom"_s : mailText(templates.front(), "key");
}

// The word is compared before it is joined to the key, so the result is one of four known keys.
// Another word, or a value that is not a string, reads as the firm.
QString groupLabelKey(const Json& group)
{
    const QString word = group.is_string() ? json::textOf(group) : QString();
    if (word == u"client"_s || word == u"auditor"_s || word == u"company"_s)
        return u"mailrep.group_"_s + word;
    return u"mailrep.group_firm"_s;
}

// An absent status and an unknown one differ: the first means there is none, the second reads as a
// draft.
QString periodStatusKey(const Json& status)
{
    if (json::absent(&status))
        return u"mailrep.status_none"_s;
    const QString word = status.is_string() ? json::textOf(status) : QString();
    if (word == u"submitted"_s || word == u"validated"_s)
        return u"mailrep.status_"_s + word;
    return u"mailrep.status_draft"_s;
}

QString templateIcon(const Json& icon)
{
    const QString word = icon.is_string() ? json::textOf(icon) : QString();
    if (word == u"receipt"_s)
        return u"receipt_long"_s;
    if (word == u"alarm"_s)
        return u"alarm"_s;
    if (word == u"balance"_s)
        return u"account_balance"_s;
    if (word == u"files"_s)
        return u"folder_copy"_s;
    if (word == u"hourglass"_s)
        return u"hourglass_bottom"_s;
    return u"mail"_s;
}

// Years keep the order in which they first appear. Periods of 2024, 2024, 2023 and 2022 with a
// limit of 2 give 2024 and 2023.
std::vector<int> vatPeriodYears(const Json& templatesAnswer, std::size_t limit)
{
    std::vector<int> years;
    // Read without a limit, since the limit applies to distinct years: four quarters of one year
    // take a single place.
    for (const Json& period : objectsOf(json::at(templatesAnswer, "vat_periods"))) {
        const Json* year = json::at(period, "year");
        if (!year || !year->is_number_integer())
            continue;
        const int value = int(json::int_(year));
        if (std::find(years.begin(), years.end(), value) == years.end() && years.size() < limit)
            years.push_back(value);
    }
    return years;
}

// Changes the answer in place. Rows without a whole-number year and period are left as they are.
void alignVatPeriodStates(Json& templatesAnswer, const std::map<int, VatYear>& years)
{
    if (!templatesAnswer.is_object())
        return;
    const auto periods = templatesAnswer.find("vat_periods");
    if (periods == templatesAnswer.end() || !periods->is_array())
        return;
    for (Json& period : *periods) {
        const Json* year = json::at(period, "year");
        const Json* number = json::at(period, "period");
        if (!period.is_object() || !year || !year->is_number_integer() || !number || !number->is_number_integer())
            continue;
        const auto read = years.find(int(json::int_(year)));
        if (read == years.end())
            continue;
        const std::optional<VatPeriodStatus> state = vatPeriodStatusIn(read->second, json::int_(number));
        if (!state)
            continue;
        // Two different absences meet here. No state at all has already left the row untouched
        // above; a state that has no word removes the status, so that periodLabel() takes its path
        // for a missing one.
        if (const std::optional<QString> word = vatPeriodStatusWord(*state))
            period["status"] = word->toStdString();
        else
            period.erase("status");
    }
}

QString periodLabel(const Json& period)
{
    const Json* status = json::at(period, "status");
    return mailText(period, "label") + u" · "_s + Strings::of(periodStatusKey(status ? *status : Json()));
}

// Year 2024 and period 3 give "2024-3", the form setPeriod() splits again. The two must change
// together.
QString periodValue(const Json& period)
{
    return QString::number(json::int_(json::at(period, "year"))) + u'-'
           + QString::number(json::int_(json::at(period, "period")));
}

// Only a true boolean counts as closed; a missing or differently typed flag leaves the year open,
// and so starred.
QString fiscalYearLabel(const Json& year)
{
    const Json* closed = json::at(year, "is_closed");
    const bool isClosed = closed && closed->is_boolean() && closed->get<bool>();
    return mailText(year, "code") + (isClosed ? QString() : u" *"_s);
}

// Each name is written in its own language and not taken from Strings, so it reads the same
// whatever language the screen uses.
QString languageName(const QString& code)
{
    if (code == u"fr"_s)
        return u"Français"_s;
    if (code == u"nl"_s)
        return u"Nederlands"_s;
    if (code == u"en"_s)
        return u"English"_s;
    if (code == u"de"_s)
        return u"Deutsch"_s;
    return code.toUpper();
}

// A blank search matches everyone. The three fields are joined with spaces, so a search may also
// run from the end of one into the start of the next.
bool recipientMatches(const QString& search, const Json& recipient)
{
    const QString wanted = search.trimmed().toLower();
    if (wanted.isEmpty())
        return true;
    const QString haystack =
        mailText(recipient, "name") + u' ' + mailText(recipient, "email") + u' ' + mailText(recipient, "role_label");
    return haystack.toLower().contains(wanted);
}

QString sendRefusalText(const ApiException& e)
{
    // Tested before the status code, so that a demo refusal sent with a 403 keeps its own text.
    if (e.code == u"demo_mode"_s)
        return Strings::of(u"mailrep.demo"_s);
    if (e.statusCode == 403)
        return Strings::of(u"mailrep.forbidden"_s);
    return previewRefusalText(e);
}

QString previewRefusalText(const ApiException& e)
{
    const QString fields = joinedFieldMessages(e);
    return fields.isEmpty() ? e.message : fields;
}

// The count is passed twice, once to choose the plural form and once as the text put into it. Any
// failure marks the outcome partial, even when nothing was sent: 0 sent and 3 failed is partial
// too.
SendOutcome sendOutcome(const Json& answer)
{
    const std::int64_t sent = json::int_(json::at(answer, "sent"));
    const std::int64_t failed = json::int_(json::at(answer, "failed"));
    SendOutcome out;
    out.text = Strings::plural(u"mailrep.sent"_s, sent, {{u"count"_s, QString::number(sent)}});
    if (failed > 0) {
        out.text += u' ' + Strings::plural(u"mailrep.failed_some"_s, failed, {{u"count"_s, QString::number(failed)}});
        out.partial = true;
    }
    return out;
}

HistoryLine historyLine(const Json& entry, const std::vector<Json>& templates, const QString& zone)
{
    HistoryLine line;
    const QString key = mailText(entry, "template");
    const Json* known = nullptr;
    // An entry without a template key must match nothing; without the emptiness test it would
    // match a template that has no key either.
    for (const Json& t : templates)
        if (!key.isEmpty() && mailText(t, "key") == key) {
            known = &t;
            break;
        }
    const QString knownLabel = known ? mailText(*known, "label") : QString();
    // An unknown template and one without an icon both pass a null value, which gives the
    // envelope.
    line.icon = templateIcon(known ? json::at(*known, "icon") ? *json::at(*known, "icon") : Json() : Json());
    const QString subject = mailText(entry, "subject");
    line.title = subject.isEmpty() ? knownLabel : subject;

    const QString status = json::absent(json::at(entry, "status")) ? u"queued"_s : mailText(entry, "status");
    line.statusText = Strings::of(u"mailrep.status_"_s + status);
    line.statusMuted = true;
    // These three words have a colour; any other status stays muted with the default tone.
    if (status == u"sent"_s || status == u"partial"_s || status == u"failed"_s) {
        line.statusMuted = false;
        line.statusTone = status == u"sent"_s ? Tone::green : status == u"partial"_s ? Tone::amber : Tone::red;
    }

    QStringList meta;
    meta.append(known ? (knownLabel.isEmpty() ? key : knownLabel) : key);
    std::optional<QDateTime> when;
    // The first filled field decides, so an entry with no sending moment is dated by its creation.
    // A text that gives no valid date leaves the date out of the line.
    for (const char* field : {"sent_at", "created_at"}) {
        const QString text = mailText(entry, field);
        if (text.isEmpty())
            continue;
        when = json::parseIsoDate(text);
        break;
    }
    if (when && when->isValid())
        meta.append(UserTime::wallIn(zone, *when).toString(u"dd/MM/yyyy HH:mm"_s));
    if (const Json* user = json::at(entry, "user"); user && user->is_object()) {
        const QString name = mailText(*user, "name");
        if (!name.isEmpty())
            meta.append(Strings::of(u"mailrep.history_by"_s, {{u"name"_s, name}}));
    }
    line.meta = meta.join(u" · "_s);
    return line;
}

// An area of 1400 by 900 is wide: the width is min(1160, 1360) = 1160, the height 860, and the
// frame stands at 120, 20 from the area's corner. In an area of 600 by 400 the width is 560 and
// the height is held at 480; the vertical offset would be -40, so it is raised to 0 to keep the
// top edge in view.
DialogFrame dialogFrame(const QRect& area)
{
    DialogFrame frame;
    frame.wide = area.width() >= kWideFrom;
    constexpr int margin = 20;
    const int width = std::min(frame.wide ? 1160 : 640, area.width() - 2 * margin);
    const int height = std::clamp(area.height() - 40, 480, 860);
    frame.rect = QRect(area.x() + (area.width() - width) / 2, area.y() + std::max(0, (area.height() - height) / 2),
                       width, height);
    return frame;
}

// ---- the form ------------------------------------------------------------------------------

MailReportForm::MailReportForm(Opening opening)
    : m_opening(std::move(opening)), m_locales{u"fr"_s, u"nl"_s, u"en"_s, u"de"_s}
{
    // selectTemplate() walks these values by key, which needs an object.
    if (!m_opening.params.is_object())
        m_opening.params = Json::object();
}

void MailReportForm::load(const Json& templatesAnswer, const Json& recipientsAnswer)
{
    m_templates = objectsOf(json::at(templatesAnswer, "templates"), kMaxTemplates);
    m_fiscalYears = objectsOf(json::at(templatesAnswer, "fiscal_years"), kMaxFiscalYears);
    m_vatPeriods = objectsOf(json::at(templatesAnswer, "vat_periods"), kMaxVatPeriods);
    // A missing or empty list keeps the four languages set by the constructor, so there is always
    // a choice.
    if (const Json* locales = json::at(templatesAnswer, "locales"); locales && locales->is_array() && !locales->empty())
        m_locales = textsOf(locales, kMaxLocales);
    m_recipients = objectsOf(json::at(recipientsAnswer, "data"), kMaxRecipients);
    const Json* maxTyped = json::at(recipientsAnswer, "max_typed");
    m_maxTyped = maxTyped && maxTyped->is_number() ? int(json::int_(maxTyped)) : kDefaultMaxTyped;
    // Only an explicit false refuses. A missing flag counts as permission, and one refusal in
    // either answer is enough.
    const auto refuses = [](const Json& answer) {
        const Json* flag = json::at(answer, "can_send");
        return flag && flag->is_boolean() && !flag->get<bool>();
    };
    m_canSend = !refuses(templatesAnswer) && !refuses(recipientsAnswer);
    // Comes last because it looks the template up in the lists filled above. Passing true lays the
    // caller's values over the defaults even when another template had to be taken.
    selectTemplate(firstTemplate(m_opening.reportTemplate, !m_opening.documentIds.empty(), m_templates), true);
}

// Points into m_templates, so it holds only until the next load(). It is null when the key is not
// among those offered, as with the "custom" fallback.
const Json* MailReportForm::templateDef() const
{
    for (const Json& t : m_templates)
        if (mailText(t, "key") == m_template)
            return &t;
    return nullptr;
}

QString MailReportForm::templateLabel() const
{
    const Json* def = templateDef();
    const QString label = def ? mailText(*def, "label") : QString();
    return label.isEmpty() ? m_template : label;
}

// The parameters start empty, so values set for the previous template are lost. Three layers
// follow, each overriding the one before: the template's defaults, the document ids, then the
// caller's values.
QString MailReportForm::selectTemplate(const QString& key, bool initial)
{
    m_template = key;
    m_params = Json::object();
    if (const Json* def = templateDef()) {
        for (const Json& param : objectsOf(json::at(*def, "params"), kMaxTemplateParams)) {
            const Json* fallback = json::at(param, "default");
            if (!json::absent(fallback))
                m_params[json::toUtf8(mailText(param, "name"))] = *fallback;
        }
    }
    if (key == u"documents"_s) {
        Json ids = Json::array();
        for (const std::int64_t id : m_opening.documentIds)
            ids.push_back(id);
        m_params["document_ids"] = std::move(ids);
    }
    // A dialog opened for "vat_summary" with a year gets that year back when the user moves to
    // another template and returns.
    if (initial || (m_opening.reportTemplate && *m_opening.reportTemplate == key))
        for (auto it = m_opening.params.begin(); it != m_opening.params.end(); ++it)
            m_params[it.key()] = it.value();
    // From here on the field holds the reference: for the VAT templates requestBody() reads it and
    // overrides the parameter of the same name.
    paymentReference = mailText(m_params, "payment_reference");
    return paymentReference;
}

void MailReportForm::setParam(const std::string& name, Json value) { m_params[name] = std::move(value); }

// A value without exactly two parts is ignored and the stored period stays.
void MailReportForm::setPeriod(const QString& value)
{
    const QStringList parts = value.split(u'-');
    if (parts.size() != 2)
        return;
    m_params["year"] = parts[0].toLongLong();
    m_params["period"] = parts[1].toLongLong();
}

// The parameters use the same member names as a period row, so periodValue() can read them
// directly. Both must be present, or no period is chosen.
QString MailReportForm::periodChoice() const
{
    if (json::absent(json::at(m_params, "year")) || json::absent(json::at(m_params, "period")))
        return {};
    return periodValue(m_params);
}

// Ticking twice keeps one entry, and the ids stay in the order they were ticked.
void MailReportForm::setSelected(const QString& id, bool on)
{
    if (on && !m_selected.contains(id))
        m_selected.append(id);
    else if (!on)
        m_selected.removeAll(id);
}

TypedOutcome MailReportForm::addTyped(const QString& text)
{
    const QString address = text.trimmed().toLower();
    // Blank input is neither accepted nor reported as an error.
    if (address.isEmpty())
        return {};
    if (!isMailAddress(address))
        return {.accepted = false, .errorText = Strings::of(u"mailrep.address_invalid"_s)};
    // Someone already in the list is ticked instead of typed. This comes before the limit, so it
    // works even when no more typed addresses fit.
    for (const Json& recipient : m_recipients)
        if (mailText(recipient, "email").toLower() == address) {
            setSelected(mailText(recipient, "id"), true);
            return {.accepted = true, .errorText = {}};
        }
    if (m_typed.size() < m_maxTyped) {
        if (!m_typed.contains(address))
            m_typed.append(address);
        return {.accepted = true, .errorText = {}};
    }
    return {.accepted = false,
            .errorText = Strings::of(u"mailrep.typed_max"_s, {{u"max"_s, QString::number(m_maxTyped)}})};
}

void MailReportForm::removeTyped(const QString& address) { m_typed.removeAll(address); }

// Templates not named here need no more than a key. For "custom" the texts are tested trimmed, as
// requestBody() sends them.
bool MailReportForm::paramsReady() const
{
    if (m_template == u"documents"_s) {
        const Json* ids = json::at(m_params, "document_ids");
        return ids && ids->is_array() && !ids->empty();
    }
    if (m_template == u"custom"_s)
        return !subject.trimmed().isEmpty() && !body.trimmed().isEmpty();
    if (m_template == u"annual_accounts"_s)
        return !json::absent(json::at(m_params, "fiscal_year_id"));
    return !m_template.isEmpty();
}

Json MailReportForm::requestBody(bool withRecipients) const
{
    // Works on a copy, so the form is unchanged and a body can be built as often as the preview
    // needs.
    Json params = m_params;
    if (isVatTemplate(m_template)) {
        const QString reference = paymentReference.trimmed();
        // Erased, not just left unset, because a default or the caller's value may still be in the
        // parameters after the user cleared the field.
        if (reference.isEmpty())
            params.erase("payment_reference");
        else
            params["payment_reference"] = json::toUtf8(reference);
    } else if (m_template == u"custom"_s) {
        params["subject"] = json::toUtf8(subject.trimmed());
        params["body"] = json::toUtf8(body.trimmed());
    }
    Json out = Json::object();
    out["template"] = json::toUtf8(m_template);
    out["params"] = std::move(params);
    if (const QString trimmed = message.trimmed(); !trimmed.isEmpty())
        out["message"] = json::toUtf8(trimmed);
    if (locale)
        out["locale"] = json::toUtf8(*locale);
    if (withRecipients) {
        Json recipients = Json::array();
        // Ids and typed addresses go into one list, ids first.
        for (const QString& id : m_selected)
            recipients.push_back(json::toUtf8(id));
        for (const QString& address : m_typed)
            recipients.push_back(json::toUtf8(address));
        out["recipients"] = std::move(recipients);
        out["cc_me"] = ccMe;
    } else {
        out["preview_name"] = json::toUtf8(firstSelectedName().value_or(QString()));
    }
    return out;
}

// Follows the order of the recipients list, not the order of ticking, and passes over those
// without a "user_id". The first one that qualifies ends the search, even if it has no name.
std::optional<QString> MailReportForm::firstSelectedName() const
{
    for (const Json& recipient : m_recipients) {
        if (!isSelected(mailText(recipient, "id")) || json::absent(json::at(recipient, "user_id")))
            continue;
        if (json::absent(json::at(recipient, "name")))
            return std::nullopt;
        return mailText(recipient, "name");
    }
    return std::nullopt;
}

int MailReportForm::recipientCount() const { return int(m_selected.size() + m_typed.size()) + (ccMe ? 1 : 0); }

// Listed in the order of the recipients, which can differ from the order in the request.
QStringList MailReportForm::confirmationLines() const
{
    QStringList lines;
    for (const Json& recipient : m_recipients)
        if (isSelected(mailText(recipient, "id")))
            lines.append(mailText(recipient, "name") + u" <"_s + mailText(recipient, "email") + u'>');
    lines.append(m_typed);
    return lines;
}

// The moment is moved to the zone before the day is taken: 23:30 UTC is already the next day one
// hour further east.
QDate todayOf(const QString& zone, const QDateTime& now) { return UserTime::wallIn(zone, now).date(); }

// A missing or unreadable date gives an invalid QDate, and so `today`.
QDate MailReportForm::asOf(const QDate& today) const
{
    const QDate stored = QDate::fromString(mailText(m_params, "as_of"), Qt::ISODate);
    return stored.isValid() ? stored : today;
}

} // namespace kv::mailreport
