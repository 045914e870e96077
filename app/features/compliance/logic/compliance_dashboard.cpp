/*
 * Keeps the dashboard's rows in answer order and works with indices into them. load and
 * replaceRefreshed change the rows, raise the version and call reorder, which rebuilds the sorted
 * indices and the search data lying beside them; setSort needs only the reorder. visible then
 * walks that prepared order with the current search and filter, and the selection and the batch
 * targets build on its result. Chip counts come from the service's summary rather than from the
 * rows. The selection holds tokens, not indices, so it survives a new sort or load.
 */
#include "features/compliance/logic/compliance_dashboard.h"

#include <algorithm>

#include "features/compliance/logic/compliance_card.h"
#include "l10n/strings.h"
#include "models/json_read.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QString wordAt(const Json& parent, std::string_view key)
{
    if (!parent.is_object())
        return {};
    const auto found = parent.find(key);
    return found == parent.end() ? QString() : cpWord(&*found);
}

// A missing count reads as 0, so a summary without the key behaves like one reporting none.
std::int64_t countAt(const Json& parent, std::string_view key)
{
    if (!parent.is_object())
        return 0;
    const auto found = parent.find(key);
    return found == parent.end() ? 0 : json::int_(&*found);
}

// The characters a text holds, one bit each (letters and digits their own, the rest sharing the
// bits left): a row whose text lacks one of the search's characters is passed over without a
// search through it.
std::uint64_t characterSet(QStringView text)
{
    // Letters take bits 0 to 25, digits 26 to 35, everything else 36 to 63. A space (32) lands on
    // 36 + 32 % 28 = 40 and "é" (233) on 36 + 233 % 28 = 45. Characters sharing a bit can let a
    // row through needlessly but never hide a match.
    std::uint64_t bits = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int bit;
        if (u >= u'a' && u <= u'z')
            bit = u - u'a';
        else if (u >= u'0' && u <= u'9')
            bit = 26 + (u - u'0');
        else
            bit = 36 + u % 28;
        bits |= std::uint64_t(1) << bit;
    }
    return bits;
}

// Alerts a dossier always carries until someone acts: they do not make it "with alerts".
bool routine(const QString& code) { return code == u"retainment_unchecked" || code == u"no_identifier"; }

} // namespace

// Expects an object: both callers skip entries of another kind first.
DashboardRow DashboardRow::read(const Json& row)
{
    DashboardRow out;
    // The whole row is kept because dashboardRowSub reads the VAT, register and Peppol parts from
    // it later.
    out.raw = row;
    const Json& company = cpMap(row, "company");
    out.token = wordAt(company, "token");
    out.name = wordAt(company, "name");
    out.sortName = out.name.toLower();
    // Lowered once here so that a search need only lower its own term. The spaces keep the end of
    // one field from running into the start of the next.
    out.haystack = (out.name + u' ' + wordAt(company, "vat_number") + u' ' + wordAt(company, "code")).toLower();
    for (const Json& alert : cpObjects(row, "alerts"))
        out.codes << wordAt(alert, "code");
    const auto severity = row.find("severity");
    out.severity = severity != row.end() ? json::num_(&*severity).toDouble() : 0;
    out.checkedAt = wordAt(row, "checked_at");
    return out;
}

const QStringList& ComplianceDashboard::chipCodes()
{
    static const QStringList codes{
        u"ceased"_s,       u"vat_invalid"_s, u"retainment_debt"_s, u"peppol_unregistered"_s, u"retainment_unchecked"_s,
        u"no_identifier"_s};
    return codes;
}

void ComplianceDashboard::load(const Json& answer)
{
    m_rows.clear();
    for (const Json& row : cpObjects(answer, "data"))
        m_rows.push_back(DashboardRow::read(row));
    m_summary = cpMap(answer, "summary");
    // Needs the new summary, so it comes after it is stored. Otherwise a firm without alerts would
    // open on an empty list.
    if (m_filter == u"any" && withAlerts() == 0)
        m_filter = u"all"_s;
    ++m_rowsVersion;
    reorder();
}

// Falls back to the number of rows when the summary gives no total.
std::int64_t ComplianceDashboard::total() const
{
    return m_summary.contains("total") ? countAt(m_summary, "total") : std::int64_t(m_rows.size());
}

std::int64_t ComplianceDashboard::withAlerts() const { return countAt(m_summary, "with_alerts"); }

// A dossier whose only code is "no_identifier" fails "any" but passes the filter of that very
// code; one that also carries "ceased" passes both.
bool ComplianceDashboard::passesFilter(const DashboardRow& row) const
{
    if (m_filter == u"all")
        return true;
    if (m_filter == u"any")
        return std::any_of(row.codes.begin(), row.codes.end(), [](const QString& c) { return !routine(c); });
    return row.codes.contains(m_filter);
}

void ComplianceDashboard::setSort(const QString& sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    reorder();
}

void ComplianceDashboard::reorder()
{
    std::vector<int> order(m_rows.size());
    for (int i = 0; i < int(order.size()); ++i)
        order[std::size_t(i)] = i;
    const auto& rows = m_rows;
    // Compares indices through the rows, so sorting moves small integers instead of whole rows
    // with their JSON.
    const auto byName = [&rows](int a, int b) { return rows[std::size_t(a)].sortName < rows[std::size_t(b)].sortName; };
    if (m_sort == u"name") {
        std::stable_sort(order.begin(), order.end(), byName);
    } else if (m_sort == u"checked") {
        // The check times are compared as text, and an empty one sorts first, which puts dossiers
        // without a check time at the top.
        std::stable_sort(order.begin(), order.end(), [&rows](int a, int b) {
            return rows[std::size_t(a)].checkedAt < rows[std::size_t(b)].checkedAt;
        });
    } else {
        // Any sort word other than "name" and "checked" ends up here. Higher severity comes first,
        // then more alert codes, then the name: severity 3 with one code stands before severity 2
        // with four.
        std::stable_sort(order.begin(), order.end(), [&rows, &byName](int a, int b) {
            const DashboardRow& ra = rows[std::size_t(a)];
            const DashboardRow& rb = rows[std::size_t(b)];
            if (ra.severity != rb.severity)
                return ra.severity > rb.severity;
            if (ra.codes.size() != rb.codes.size())
                return ra.codes.size() > rb.codes.size();
            return byName(a, b);
        });
    }
    // These vectors run parallel to the order: entry k of each describes the row at position k,
    // not row k of m_rows. They must be rebuilt together, or visible would test one row's text and
    // return another.
    m_orderedHaystacks.clear();
    m_orderedHaystacks.reserve(order.size());
    m_orderedCharacters.clear();
    m_orderedCharacters.reserve(order.size());
    for (const int i : order) {
        m_orderedHaystacks.push_back(m_rows[std::size_t(i)].haystack);
        m_orderedCharacters.push_back(characterSet(m_rows[std::size_t(i)].haystack));
    }
    m_order = std::move(order);
}

std::vector<int> ComplianceDashboard::visible() const
{
    const QString term = m_query.trimmed().toLower();
    const std::uint64_t needed = characterSet(term);
    const bool everyRow = m_filter == u"all";
    std::vector<int> out;
    out.reserve(m_order.size());
    for (std::size_t k = 0; k < m_order.size(); ++k) {
        // The bit test is a cheap refusal: a row lacking a bit the term needs cannot contain it.
        // For "b4" a text without a 4 misses bit 30 and is never searched; whatever passes is
        // still settled by contains.
        if (!term.isEmpty() && ((needed & ~m_orderedCharacters[k]) != 0 || !m_orderedHaystacks[k].contains(term)))
            continue;
        const int i = m_order[k];
        if (everyRow || passesFilter(m_rows[std::size_t(i)]))
            out.push_back(i);
    }
    return out;
}

std::vector<DashboardChip> ComplianceDashboard::chips() const
{
    std::vector<DashboardChip> out;
    const auto add = [&](const QString& filter, const QString& label, std::int64_t count) {
        out.push_back({filter, label + u"  "_s + QString::number(count), count, filter == m_filter});
    };
    add(u"any"_s, Strings::of(u"cp.f.any"_s), withAlerts());
    add(u"all"_s, Strings::of(u"cp.f.all"_s), total());
    const Json& byAlert = cpMap(m_summary, "by_alert");
    for (const QString& code : chipCodes()) {
        const std::int64_t count = countAt(byAlert, code.toStdString());
        // Codes nobody has get no chip, except the chosen one: it stays at count 0 so that the
        // active filter remains in view.
        if (count > 0 || code == m_filter)
            add(code, Strings::of(u"cp.alert."_s + code), count);
    }
    return out;
}

void ComplianceDashboard::setSelecting(bool on)
{
    m_selecting = on;
    m_selected.clear();
}

void ComplianceDashboard::toggle(const QString& token)
{
    // removeOne reports whether the token was there. A token taken out and chosen again goes to
    // the end, so A, B becomes B, A, and batchTargets follows that order.
    if (!m_selected.removeOne(token))
        m_selected << token;
}

// Tokens chosen under an earlier search or filter stay in, so the selection can hold rows that are
// not visible now.
void ComplianceDashboard::selectAllVisible()
{
    for (const int i : visible())
        if (!m_selected.contains(m_rows[std::size_t(i)].token))
            m_selected << m_rows[std::size_t(i)].token;
}

QStringList ComplianceDashboard::batchTargets() const
{
    // Selection mode with nothing chosen yet still targets every visible row.
    if (m_selecting && !m_selected.isEmpty())
        return m_selected;
    QStringList out;
    for (const int i : visible())
        out << m_rows[std::size_t(i)].token;
    return out;
}

// With a limit of 200, 450 targets give requests of 200, 200 and 50; no targets give none. The
// limit must be above zero, or the loop would not advance.
std::vector<QStringList> ComplianceDashboard::batches(const QStringList& targets, int limit)
{
    std::vector<QStringList> out;
    for (qsizetype from = 0; from < targets.size(); from += limit)
        out.push_back(targets.mid(from, limit));
    return out;
}

// An answer that is no list leaves rows, order and version untouched. Rows are replaced in place,
// so an index into rows() keeps meaning the same dossier, while its position in the order may
// change.
void ComplianceDashboard::replaceRefreshed(const Json& data)
{
    if (!data.is_array())
        return;
    for (const Json& fresh : data) {
        if (!fresh.is_object())
            continue;
        DashboardRow row = DashboardRow::read(fresh);
        for (DashboardRow& old : m_rows)
            if (!row.token.isEmpty() && old.token == row.token)
                old = row;
    }
    ++m_rowsVersion;
    reorder();
}

QString dashboardRowSub(const DashboardRow& row, const QString& zone)
{
    QStringList parts;
    const QString vat = wordAt(cpMap(row.raw, "vat"), "number");
    if (!vat.isEmpty())
        parts << vat;
    parts << Strings::of(u"cp.bce_short"_s) + u' '
                 + cpStatusLabel(u"bce"_s, wordAt(cpMap(row.raw, "bce"), "status")).toLower();
    parts << Strings::of(u"cp.peppol"_s) + u' '
                 + cpStatusLabel(u"pp"_s, wordAt(cpMap(row.raw, "peppol"), "status")).toLower();
    // cpDate takes a JSON value, so the stored text is wrapped again.
    if (!row.checkedAt.isEmpty())
        parts << Strings::of(u"cp.checked_on"_s, {{u"date"_s, cpDate(Json(row.checkedAt.toStdString()), zone)}});
    return parts.join(u" · "_s);
}

} // namespace kv
