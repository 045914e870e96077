/*
 * Keeps what the audit trail shows consistent while loads overlap. A load hands out a request
 * holding a new ticket and a copy of the filters; the caller brings that same request back with
 * the answer or the error, and it changes nothing if a later ticket was issued meanwhile. The
 * remaining functions are stateless readings of the service's JSON and of the page count.
 */
#include "features/compliance/logic/audit_state.h"

#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv::audit {

using json::at;
using json::textOf;

const QStringList& families()
{
    static const QStringList kFamilies{u"document"_s, u"sending"_s, u"mandate"_s,  u"accountant"_s, u"accounting"_s,
                                       u"message"_s,  u"file"_s,    u"deletion"_s, u"access"_s};
    return kFamilies;
}

AuditFilter Query::filter() const
{
    AuditFilter f;
    f.family = family;
    f.userId = userId;
    f.search = search.trimmed();
    if (period) {
        f.from = period->start;
        f.to = period->end;
    }
    return f;
}

// A search made of spaces counts as no filter, in line with the trimmed text that filter() sends.
bool Query::filtered() const { return family || userId || period || !search.trimmed().isEmpty(); }

// Rounds up: 101 events give (101 + 49) / 50 = 3 pages, and no events give 0.
int Pager::pages() const { return int((total + kPerPage - 1) / kPerPage); }

QString Pager::text() const { return QString::number(page) + u" / "_s + QString::number(pages()); }

bool chainOk(const Json& chain)
{
    if (!chain.is_object())
        return true;
    for (const Json& value : chain) {
        if (!value.is_object())
            continue;
        const Json* ok = at(value, "ok");
        if (ok && ok->is_boolean() && !ok->get<bool>())
            return false;
    }
    return true;
}

std::vector<Actor> offeredActors(const Json& actors)
{
    std::vector<Actor> out;
    if (!actors.is_array())
        return out;
    for (const Json& actor : actors) {
        const Json* id = at(actor, "id");
        if (!id || !id->is_number())
            continue;
        // A real beyond the integers names no actor (and has no integer part to take).
        constexpr double kIntegersEnd = 9223372036854775808.0; // 2^63
        // The upper bound is excluded since 2^63 itself does not fit a 64-bit integer, while -2^63
        // does. Converting a real outside the range is undefined, so this test must come before
        // the cast below, which cuts 7.9 to 7.
        if (id->is_number_float() && !(id->get<double>() >= -kIntegersEnd && id->get<double>() < kIntegersEnd))
            continue;
        const std::int64_t value = id->is_number_float() ? std::int64_t(id->get<double>()) : json::int_(id);
        const Json* name = at(actor, "name");
        out.push_back({value, name ? textOf(name) : u"#"_s + QString::number(value)});
    }
    return out;
}

// The filters are copied into the request, so later edits of `query` do not alter a load under
// way.
Request State::load(int page) { return {++m_ticket, query, page}; }

Request State::reload()
{
    expanded.clear();
    return load(1);
}

State::Outcome State::apply(const Request& request, const Json& answer)
{
    // With tickets 4 and 5 issued, the answer to 4 is dropped whether it comes before or after
    // that of 5.
    if (request.ticket != m_ticket)
        return Outcome::dropped;
    m_items.clear();
    if (const Json* items = at(answer, "items"); items && items->is_array())
        for (const Json& item : *items)
            if (item.is_object())
                m_items.push_back(item);
    const Json* total = at(answer, "total");
    m_total = !total ? 0 : total->is_number_float() ? std::int64_t(total->get<double>()) : json::int_(total);
    const Json* chain = at(answer, "chain");
    m_chain = chain && chain->is_object() ? *chain : Json::object();
    // A list of actors once received outlives answers that leave it out.
    const Json* actors = at(answer, "actors");
    // An empty list counts as left out, so it does not wipe the actors already known.
    const bool someActors = actors && actors->is_array() && !actors->empty();
    if (someActors || m_actors.empty())
        m_actors = someActors ? *actors : Json::array();
    // The page comes from the request, and is set only here, together with its events.
    m_page = request.page;
    m_loading = false;
    m_error.reset();
    return Outcome::applied;
}

State::Failure State::fail(const Request& request, const QString& text)
{
    if (request.ticket != m_ticket)
        return Failure::dropped;
    m_loading = false;
    m_error = text;
    // Events, total and page stay untouched; whether events are held decides where the error is
    // shown.
    return m_items.empty() ? Failure::notice : Failure::message;
}

QString eventKey(const Json& event) { return textOf(at(event, "id")); }

QString exportFileName(const std::optional<QString>& code, const QString& token, const QString& format)
{
    const QString name = code && !code->isEmpty() ? *code : token;
    return u"audit-"_s + name + u'.' + format;
}

} // namespace kv::audit
