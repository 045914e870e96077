/*
 * Reads integration tokens, webhooks and their deliveries from answers whose field names and
 * shapes vary, and checks and builds what the forms send. Small value readers turn missing or
 * malformed input into an empty string or no value; the record readers here, and those of the
 * assistant records, rest on them. Where a field has several possible names, firstOf takes them in
 * order of preference. A form's check() gives the error texts, and request() or body() then builds
 * the data without checking again.
 */
#include "features/developer_access/logic/developer_records.h"

#include <QRegularExpression>
#include <QUrl>

#include "l10n/strings.h"
#include "util/formats.h"

namespace kv::developer {

using namespace Qt::StringLiterals;

namespace {

const Json* at(const Json& object, const char* key) { return json::at(object, key); }

// The first of `keys` present and not null.
const Json* firstOf(const Json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (const Json* value = at(object, key))
            return value;
    return nullptr;
}

// The names of the objects of a list; none when the value is no list.
std::optional<QStringList> namesOf(const Json* value)
{
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList out;
    for (const Json& entry : *value)
        if (entry.is_object())
            out << textOf(at(entry, "name"));
    return out;
}

} // namespace

QString textOf(const Json* value) { return json::absent(value) ? QString() : json::textOf(value); }

std::optional<QDateTime> instantOf(const Json* value)
{
    const QString text = textOf(value);
    // A missing, unreadable or invalid date ends as no value in each case, so callers cannot tell
    // a malformed date from an absent one.
    if (text.isEmpty())
        return std::nullopt;
    auto instant = json::parseIsoDate(text);
    if (!instant || !instant->isValid())
        return std::nullopt;
    return instant;
}

std::optional<std::int64_t> wholeOf(const Json* value)
{
    // The absent test comes first because the others dereference the pointer. Booleans are
    // refused, so true is not read as 1; text is trimmed before parsing, so " 42 " gives 42.
    if (json::absent(value) || value->is_boolean() || value->is_object() || value->is_array())
        return std::nullopt;
    if (value->is_number_integer())
        return json::int_(value);
    return json::parseInteger(textOf(value).trimmed());
}

std::optional<std::vector<Json>> listOf(const Json& answer, std::initializer_list<const char*> members)
{
    // A bare array is the list itself. In an object the first named member that holds an array
    // wins and other types are passed over: with {"data": {}, "webhooks": []} the list is
    // webhooks.
    const Json* list = answer.is_array() ? &answer : nullptr;
    if (!list && answer.is_object())
        for (const char* member : members)
            if (const Json* value = at(answer, member); value && value->is_array()) {
                list = value;
                break;
            }
    // No list gives no value, while an empty list gives an empty vector, so callers can tell an
    // answer of another shape from one without rows.
    if (!list)
        return std::nullopt;
    std::vector<Json> out;
    for (const Json& row : *list)
        if (row.is_object())
            out.push_back(row);
    return out;
}

bool notEnabled(int httpStatus) { return httpStatus == 404 || httpStatus == 405 || httpStatus == 501; }

// ---- tokens -------------------------------------------------------------------------------

const QStringList& knownAbilities()
{
    static const QStringList known{u"read"_s, u"write"_s, u"sync"_s};
    return known;
}

QStringList abilities(const Json* value)
{
    QStringList out;
    if (value && value->is_array()) {
        for (const Json& entry : *value)
            out << textOf(&entry);
    } else if (value && value->is_string()) {
        // The abilities may come as one string: "read, write" is split at each run of commas and
        // spaces into two entries.
        static const QRegularExpression separators(u"[,\\s]+"_s);
        out = json::textOf(value).split(separators, Qt::SkipEmptyParts);
    }
    // A star anywhere replaces the whole list, so ["*", "read"] gives read, write and sync.
    if (out.contains(u"*"_s))
        return knownAbilities();
    return out;
}

IntegrationToken IntegrationToken::read(const Json& row)
{
    IntegrationToken out;
    out.id = textOf(firstOf(row, {"id", "token_id"}));
    out.name = textOf(at(row, "name"));
    // The qualifier is needed because the member `abilities` hides the function of the same name
    // in this scope.
    out.abilities = developer::abilities(firstOf(row, {"abilities", "capabilities", "scopes"}));
    out.expiresAt = instantOf(at(row, "expires_at"));
    out.lastUsedAt = instantOf(at(row, "last_used_at"));
    out.companies = namesOf(at(row, "companies"));
    return out;
}

QString IntegrationToken::title() const { return name.isEmpty() ? u"#"_s + id : name; }

bool IntegrationToken::expired(const QDateTime& now) const { return expiresAt && *expiresAt < now; }

QString IntegrationToken::detail(const QDateTime& now, const QString& zone) const
{
    QStringList parts;
    if (!expiresAt) {
        parts << Strings::of(u"dev.tokens.no_expiry"_s);
    } else {
        // The day is taken in the user's zone: an expiry at 23:30 UTC falls on the next day at
        // UTC+2.
        const QString day = dateFormat().format(UserTime::wallIn(zone, *expiresAt).date());
        parts << Strings::of(expired(now) ? u"dev.tokens.expired"_s : u"dev.tokens.expires_on"_s, {{u"date"_s, day}});
    }
    if (!lastUsedAt)
        parts << Strings::of(u"dev.tokens.never_used"_s);
    else
        parts << Strings::of(u"dev.tokens.last_used"_s, {{u"date"_s, dateTimeFormat(zone).format(*lastUsedAt)}});
    // No list means every company. Up to three names are written out; from four on only their
    // number is shown.
    if (!companies)
        parts << Strings::of(u"dev.tokens.scope_all"_s);
    else if (companies->size() > 3)
        parts << Strings::of(u"dev.tokens.scope_n"_s, {{u"n"_s, QString::number(companies->size())}});
    else
        parts << companies->join(u", "_s);
    return parts.join(u" · "_s);
}

QString createdToken(const Json& answer)
{
    // The members of "data" are copied over the outer ones, so the token may sit at either level,
    // and on the same key the inner value wins. Between different keys the order below decides,
    // not the depth: an outer "token" comes before an inner "access_token".
    Json merged = answer.is_object() ? answer : Json::object();
    if (const Json* data = at(answer, "data"); data && data->is_object())
        for (const auto& [key, value] : data->items())
            merged[key] = value;
    return textOf(firstOf(merged, {"token", "plain_text_token", "plainTextToken", "access_token"}));
}

TokenForm::Errors TokenForm::check() const
{
    // Each field is checked even after one has failed, so the form can show its errors together.
    Errors out;
    if (name.trimmed().isEmpty())
        out.name = Strings::of(u"dev.tokens.name_required"_s);
    if (chosen.isEmpty())
        out.abilities = Strings::of(u"dev.tokens.abilities_required"_s);
    if (!allCompanies && selectedCompanies.isEmpty())
        out.scope = Strings::of(u"dev.tokens.scope_required"_s);
    return out;
}

TokenForm::Request TokenForm::request(const QDateTime& now) const
{
    Request out;
    // Walking the known abilities instead of the chosen ones gives a fixed order and leaves out
    // unknown words: chosen [sync, read] becomes [read, sync].
    for (const QString& ability : knownAbilities())
        if (chosen.contains(ability))
            out.abilities << ability;
    if (!allCompanies)
        out.companies = selectedCompanies;
    // No value or 0, the "never" choice, leaves the expiry unset. The days are widened before
    // multiplying: 30 days are 2,592,000 seconds, but a 32-bit int would overflow from 24,856 days
    // on.
    if (expiryDays && *expiryDays > 0)
        out.expiresAt = now.addSecs(qint64(*expiryDays) * 24 * 3600);
    out.name = name.trimmed();
    return out;
}

const std::vector<int>& expiryChoices()
{
    static const std::vector<int> choices{30, 90, 365, 0};
    return choices;
}

QString expiryLabel(int days)
{
    if (days == 0)
        return Strings::of(u"dev.tokens.expiry.never"_s);
    if (days == 365)
        return Strings::of(u"dev.tokens.expiry.year"_s);
    return Strings::of(u"dev.tokens.expiry.days"_s, {{u"n"_s, QString::number(days)}});
}

// ---- webhooks -----------------------------------------------------------------------------

const QStringList& defaultEvents()
{
    // The service's event names, not texts of the catalogues: kept as one line.
    static const QStringList events =
        u"journal_entry.created journal_entry.updated journal_entry.deleted document.created document.booked "
        u"bank_transaction.imported vat_declaration.filed fiscal_year.closed peppol.document_received export.ready"_s
            .split(u' ');
    return events;
}

FirmWebhook FirmWebhook::read(const Json& row)
{
    FirmWebhook out;
    out.id = textOf(firstOf(row, {"id", "public_token"}));
    out.url = textOf(at(row, "url"));
    if (const Json* events = at(row, "events"); events && events->is_array())
        for (const Json& event : *events)
            out.events << textOf(&event);
    const Json* active = at(row, "is_active");
    // A missing flag counts as active, as do true, 1 and "1"; other values, the string "true"
    // among them, count as inactive.
    out.isActive = !active || (active->is_boolean() && active->get<bool>())
                   || (active->is_number_integer() && json::int_(active) == 1)
                   || (active->is_string() && json::textOf(active) == u"1");
    return out;
}

std::optional<WebhookList> readWebhooks(const Json& answer)
{
    auto rows = listOf(answer, {"data", "webhooks"});
    if (!rows)
        return std::nullopt;
    WebhookList out;
    for (const Json& row : *rows)
        out.webhooks.push_back(FirmWebhook::read(row));
    // Only an object has room for event names beside the rows; for a bare array `events` stays
    // empty.
    if (answer.is_object())
        if (const Json* events = firstOf(answer, {"available_events", "events"}); events && events->is_array())
            for (const Json& event : *events)
                out.events << textOf(&event);
    return out;
}

bool webhookUrlValid(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // The scheme matches in either case, and the host must contain a dot, so a bare name such as
    // localhost is refused.
    return url.isValid() && url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 && url.host().contains(u'.');
}

QStringList offeredEvents(const QStringList& offered, const QStringList& own)
{
    QStringList out;
    // Offered events keep their order and the webhook's own extra ones follow, so an event it
    // already uses stays selectable: [a, b] and [b, c] give [a, b, c].
    for (const QString& event : offered + own)
        if (!out.contains(event))
            out << event;
    return out;
}

WebhookForm::Errors WebhookForm::check() const
{
    Errors out;
    if (!webhookUrlValid(url))
        out.url = Strings::of(u"dev.webhooks.url_invalid"_s);
    if (selected.isEmpty())
        out.events = Strings::of(u"dev.webhooks.events_required"_s);
    return out;
}

Json WebhookForm::body(const QStringList& offered) const
{
    Json events = Json::array();
    // Events go out in the order of `offered`, and a selected one missing from it is not sent. The
    // caller therefore has to pass a list that includes the webhook's own events, as offeredEvents
    // builds it, or saving would drop them.
    for (const QString& event : offered)
        if (selected.contains(event))
            events.push_back(json::toUtf8(event));
    return Json{{"url", json::toUtf8(url.trimmed())}, {"events", events}, {"is_active", active}};
}

WebhookDelivery WebhookDelivery::read(const Json& row)
{
    WebhookDelivery out;
    out.event = textOf(firstOf(row, {"event", "event_type"}));
    out.httpStatus = wholeOf(firstOf(row, {"http_status", "response_code", "status_code", "response_status"}));
    out.attempt = wholeOf(firstOf(row, {"attempt", "attempts"})).value_or(1);
    out.deliveredAt = instantOf(firstOf(row, {"delivered_at", "created_at", "sent_at"}));
    // Lower case is needed because status() compares with lower-case words.
    out.rawStatus = textOf(at(row, "status")).toLower();
    const auto isTrue = [](const Json* v) { return v && v->is_boolean() && v->get<bool>(); };
    out.succeeded = isTrue(at(row, "success")) || isTrue(at(row, "succeeded"));
    return out;
}

QString WebhookDelivery::status() const
{
    static const QStringList success{u"success"_s, u"succeeded"_s, u"delivered"_s, u"ok"_s, u"sent"_s};
    static const QStringList pending{u"pending"_s, u"queued"_s, u"retrying"_s, u"scheduled"_s};
    // The order decides when the signs disagree: the flag or a success word comes first, then a
    // pending word, and the HTTP code counts only when there is no word. So "delivered" with 500
    // is a success, no word with 204 is a success, an unknown word with 200 is failed, and nothing
    // at all is pending.
    if (succeeded || success.contains(rawStatus))
        return u"success"_s;
    if (pending.contains(rawStatus))
        return u"pending"_s;
    if (rawStatus.isEmpty() && httpStatus)
        return *httpStatus >= 200 && *httpStatus <= 299 ? u"success"_s : u"failed"_s;
    return rawStatus.isEmpty() ? u"pending"_s : u"failed"_s;
}

QString signingSecret(const Json& answer)
{
    if (!answer.is_object())
        return {};
    return textOf(firstOf(answer, {"secret", "signing_secret"}));
}

TestOutcome testOutcome(const Json& answer)
{
    const Json* member = at(answer, "delivery");
    // The delivery may be nested under "delivery" or be the answer itself.
    const WebhookDelivery delivery = WebhookDelivery::read(member && member->is_object() ? *member : answer);
    const QString status = delivery.status();
    // With neither a code nor a success there is no result to show, only that the test was sent.
    // Past this point a status other than success has a code, which the last return relies on when
    // it dereferences httpStatus.
    if (!delivery.httpStatus && status != u"success")
        return {Strings::of(u"dev.webhooks.test_sent"_s), false};
    // A success without a code is shown as 200.
    if (status == u"success")
        return {
            Strings::of(u"dev.webhooks.test_ok"_s, {{u"code"_s, QString::number(delivery.httpStatus.value_or(200))}}),
            false};
    return {Strings::of(u"dev.webhooks.test_failed"_s, {{u"code"_s, QString::number(*delivery.httpStatus)}}), true};
}

} // namespace kv::developer
