/*
 * Keeps the register's rows and state in step and reports changes through signals. Filter and sort
 * changes pass through applyFilters to reload, which raises the generation and asks for page 1
 * again; the answer comes in through setFirstPage. m_visible holds pointers into m_firstPage and
 * m_extraPages, so replacing or clearing either calls for refreshVisible before anyone reads the
 * visible rows. loadAllPages is a coroutine that adds the further pages and checks the generation
 * after each wait. The selection is held by id and so outlives reloads, searches and mode changes.
 */
#include "features/books/logic/entries_register.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include "l10n/strings.h"
#include "services/api_exception.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

int EntryFilters::activeCount() const
{
    // Both amount bounds together count once, as do both ends of the period: a journal with a
    // minimum and a maximum gives 2.
    return int(journalId.has_value()) + int(hasPeriod()) + int(thirdPartyId.has_value()) + int(!account.isEmpty())
           + int(amountMin.has_value() || amountMax.has_value());
}

EntryFilter EntryPageRequest::apiFilter() const
{
    EntryFilter f;
    if (!filters.account.isEmpty())
        f.account = filters.account;
    f.amountMin = filters.amountMin;
    f.amountMax = filters.amountMax;
    // A period goes out only when both ends are set; a lone first or last day is left out. The
    // sort is not part of the returned filter.
    if (filters.hasPeriod()) {
        f.from = filters.from;
        f.to = filters.to;
    }
    f.journalId = filters.journalId;
    f.thirdPartyId = filters.thirdPartyId;
    f.page = page;
    return f;
}

EntriesRegister::EntriesRegister(std::int64_t fiscalYearId, QString fiscalYearCode, QObject* parent)
    : QObject(parent), m_fiscalYearId(fiscalYearId), m_fiscalYearCode(std::move(fiscalYearCode))
{}

// ---- filters and sort ----------------------------------------------------------------------------

void EntriesRegister::applyFilters(const EntryFilters& filters, const entries::EntrySort& sort)
{
    // Filters and sort must be in place before reload, because its signals may lead listeners
    // straight to pageRequest. Nothing is compared here, so setting equal filters still reloads;
    // the commit methods do their own check first.
    m_filters = filters;
    m_sort = sort;
    // The cursor is an index into the old rows and would point at an unrelated entry in the new
    // ones.
    m_cursor = -1;
    reload();
}

void EntriesRegister::setFilters(const EntryFilters& filters) { applyFilters(filters, m_sort); }

void EntriesRegister::toggleSort(const QString& key) { applyFilters(m_filters, entries::toggleEntrySort(m_sort, key)); }

void EntriesRegister::resetFilters() { applyFilters(EntryFilters{}, m_sort); }

bool EntriesRegister::commitAmount(bool minimum, const QString& text)
{
    // Blank text is valid and carries no bound, so emptying the field lifts that side of the
    // filter. False covers both unreadable text and an unchanged bound; neither causes a reload.
    const entries::AmountInput input = entries::readAmountInput(text);
    if (!input.valid)
        return false;
    EntryFilters next = m_filters;
    (minimum ? next.amountMin : next.amountMax) = input.bound;
    if (next == m_filters)
        return false;
    setFilters(next);
    return true;
}

bool EntriesRegister::commitAccount(const QString& text)
{
    // An empty prefix means no account filter, so blank text clears it, and a text that differs
    // only in its blanks does not reload.
    const QString prefix = entries::readAccountPrefix(text);
    if (prefix == m_filters.account)
        return false;
    EntryFilters next = m_filters;
    next.account = prefix;
    setFilters(next);
    return true;
}

QStringList EntriesRegister::activeFilterSummary(const std::vector<Journal>& journals,
                                                 const std::vector<ThirdParty>& parties, const PeriodText& periodText,
                                                 const AmountText& amountText) const
{
    QStringList parts;
    // An id that is not in the list given, for instance because the list is not loaded yet, shows
    // as "#42" instead of vanishing from the line.
    if (const auto id = m_filters.journalId) {
        const auto it = std::find_if(journals.begin(), journals.end(), [&](const Journal& j) { return j.id == *id; });
        parts.append(it != journals.end() ? it->code : u'#' + QString::number(*id));
    }
    if (m_filters.hasPeriod())
        parts.append(periodText(*m_filters.from, *m_filters.to));
    if (const auto id = m_filters.thirdPartyId) {
        const auto it = std::find_if(parties.begin(), parties.end(), [&](const ThirdParty& p) { return p.id == *id; });
        parts.append(it != parties.end() ? it->name : u'#' + QString::number(*id));
    }
    if (!m_filters.account.isEmpty())
        parts.append(Strings::of(QStringLiteral("flt2.account_summary"), {{u"prefix"_s, m_filters.account}}));
    const auto& min = m_filters.amountMin;
    const auto& max = m_filters.amountMax;
    if (min && max)
        parts.append(Strings::of(QStringLiteral("flt.amount_between"),
                                 {{u"min"_s, amountText(*min)}, {u"max"_s, amountText(*max)}}));
    else if (min)
        parts.append(Strings::of(QStringLiteral("flt.amount_from"), {{u"amount"_s, amountText(*min)}}));
    else if (max)
        parts.append(Strings::of(QStringLiteral("flt.amount_to"), {{u"amount"_s, amountText(*max)}}));
    return parts;
}

void EntriesRegister::reload()
{
    // m_firstPage is left alone, so the old page 1 stays visible until setFirstPage replaces it.
    // The selection and the open row stay as well.
    ++m_generation;
    m_extraPages.clear();
    m_allLoaded = false;
    // A load still under way belongs to the old generation and drops its answers.
    m_loadingAll = false;
    refreshVisible();
    Q_EMIT changed();
    Q_EMIT reloadRequested();
}

// ---- rows ----------------------------------------------------------------------------------------

void EntriesRegister::refreshVisible()
{
    m_visible.clear();
    // The needle is prepared once for all rows. This method emits nothing: callers emit changed()
    // once their own state is complete.
    const QString needle = entries::searchNeedle(m_search);
    m_visible.reserve(m_firstPage.size() + (m_gridMode ? m_extraPages.size() : 0));
    for (const JournalEntry& entry : m_firstPage)
        if (entries::matchesSearch(entry, needle))
            m_visible.push_back(&entry);
    if (m_gridMode)
        appendVisible(0);
    // Keeps the cursor on a row when the list shrinks: at 7 with 3 rows left it becomes 2, and
    // with none left -1. The size is cast to int because a cursor of -1 compared with an unsigned
    // size would turn into a huge number.
    if (m_cursor >= int(m_visible.size()))
        m_cursor = m_visible.empty() ? -1 : int(m_visible.size()) - 1;
}

void EntriesRegister::appendVisible(std::size_t first)
{
    if (!m_gridMode)
        return;
    const QString needle = entries::searchNeedle(m_search);
    for (std::size_t i = first; i < m_extraPages.size(); ++i)
        if (entries::matchesSearch(m_extraPages[i], needle))
            m_visible.push_back(&m_extraPages[i]);
}

void EntriesRegister::setFirstPage(std::vector<JournalEntry> rows)
{
    // The move discards the rows m_visible points to, so the rebuild must come before the signal
    // lets a listener read them.
    m_firstPage = std::move(rows);
    refreshVisible();
    Q_EMIT changed();
}

void EntriesRegister::setGridMode(bool on)
{
    if (m_gridMode == on)
        return;
    // The further pages are kept when the grid is left; they only drop out of the visible rows and
    // return with the grid.
    m_gridMode = on;
    refreshVisible();
    Q_EMIT changed();
}

void EntriesRegister::setSearch(const QString& text)
{
    if (text == m_search)
        return;
    // The search narrows the rows already held and asks nothing of the service, so the generation
    // stays as it is.
    m_search = text;
    m_cursor = -1;
    refreshVisible();
    Q_EMIT changed();
}

const JournalEntry* EntriesRegister::findEntry(std::int64_t id) const
{
    // Finds rows that the search or the list mode hides, too. The pointer is good only until the
    // pages are next replaced or cleared.
    for (const JournalEntry& entry : m_firstPage)
        if (entry.id == id)
            return &entry;
    for (const JournalEntry& entry : m_extraPages)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

// ---- keyboard and the open row -------------------------------------------------------------------

void EntriesRegister::move(int step)
{
    // Without this check the clamp below would get an upper bound of -1 under its lower bound of
    // 0, which is undefined.
    if (m_visible.empty())
        return;
    // From no cursor (-1), a step of 1 gives 0, and a step of -1 gives -2, which is clamped to 0:
    // either key enters at the first row.
    setCursor(std::clamp(m_cursor + step, 0, int(m_visible.size()) - 1));
}

void EntriesRegister::setCursor(int index)
{
    if (index == m_cursor)
        return;
    m_cursor = index;
    Q_EMIT changed();
}

const JournalEntry* EntriesRegister::current() const
{
    // setCursor stores the index unchecked, so the range is tested here before it is used.
    if (m_cursor < 0 || m_cursor >= int(m_visible.size()))
        return nullptr;
    return m_visible[std::size_t(m_cursor)];
}

void EntriesRegister::toggleExpanded(std::int64_t id)
{
    // At most one row is open: another id replaces the open one, and the same id closes it.
    m_expanded = m_expanded == id ? std::nullopt : std::optional<std::int64_t>(id);
    Q_EMIT changed();
}

// ---- selection -----------------------------------------------------------------------------------

void EntriesRegister::setSelected(std::int64_t id, bool selected)
{
    if (selected == m_selection.contains(id))
        return;
    if (selected)
        m_selection.insert(id);
    else
        m_selection.remove(id);
    Q_EMIT changed();
}

HeaderCheck EntriesRegister::headerCheck() const
{
    // Only visible rows count; selected rows hidden by the search do not affect the box. With no
    // visible rows the count is 0 and the answer is none, not all.
    qsizetype count = 0;
    for (const JournalEntry* entry : m_visible)
        count += m_selection.contains(entry->id);
    if (count == 0)
        return HeaderCheck::none;
    return count == qsizetype(m_visible.size()) ? HeaderCheck::all : HeaderCheck::some;
}

void EntriesRegister::toggleAllVisible()
{
    // Settled before the loop, since the loop alters the selection headerCheck reads. A partial
    // selection is completed, not cleared, and selected rows out of view keep their mark.
    const bool all = headerCheck() == HeaderCheck::all;
    for (const JournalEntry* entry : m_visible) {
        if (all)
            m_selection.remove(entry->id);
        else
            m_selection.insert(entry->id);
    }
    Q_EMIT changed();
}

void EntriesRegister::selectAllVisible()
{
    for (const JournalEntry* entry : m_visible)
        m_selection.insert(entry->id);
    Q_EMIT changed();
}

void EntriesRegister::clearSelection()
{
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    Q_EMIT changed();
}

// ---- reversal and export -------------------------------------------------------------------------

void EntriesRegister::setBeingReversed(std::optional<std::int64_t> id)
{
    m_beingReversed = id;
    Q_EMIT changed();
}

void EntriesRegister::setExportRunning(bool running)
{
    m_exportRunning = running;
    Q_EMIT changed();
}

EntryExportFilter EntriesRegister::exportFilter(const QString& format, bool forSelection) const
{
    EntryExportFilter f;
    f.format = format;
    f.fiscalYearId = m_fiscalYearId;
    if (forSelection) {
        f.ids.assign(m_selection.begin(), m_selection.end());
        // A QSet has no fixed order; sorting gives the same selection the same list of ids each
        // time.
        std::sort(f.ids.begin(), f.ids.end());
    } else {
        // The search goes along only with the list's export. The filters and sort below are set in
        // both cases.
        const QString q = m_search.trimmed();
        if (!q.isEmpty())
            f.q = q;
    }
    f.journalId = m_filters.journalId;
    if (m_filters.hasPeriod()) {
        f.from = m_filters.from;
        f.to = m_filters.to;
    }
    f.thirdPartyId = m_filters.thirdPartyId;
    f.amountMin = m_filters.amountMin;
    f.amountMax = m_filters.amountMax;
    if (!m_filters.account.isEmpty())
        f.accountPrefix = m_filters.account;
    f.sort = m_sort.key;
    f.ascending = m_sort.ascending;
    return f;
}

std::vector<std::int64_t> EntriesRegister::selectedDocumentIds() const
{
    std::vector<std::int64_t> ids;
    // Several entries may carry the same document, and in the grid the visible rows and the
    // further pages overlap, so the second pass meets rows again. The set keeps each id at its
    // first place.
    QSet<std::int64_t> seen;
    const auto take = [&](const JournalEntry& entry) {
        if (!m_selection.contains(entry.id) || !entry.document)
            return;
        const std::int64_t id = entry.document->id;
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.push_back(id);
        }
    };
    for (const JournalEntry* entry : m_visible)
        take(*entry);
    for (const JournalEntry& entry : m_extraPages)
        take(entry);
    return ids;
}

QString EntriesRegister::exportFileName(const QString& fiscalYearCode, const QDate& day, const QString& format)
{
    // Code "E24", 5 March 2024 and format "xlsx" give ecritures_E24_2024-03-05.xlsx.
    return u"ecritures_"_s + fiscalYearCode + u'_' + day.toString(u"yyyy-MM-dd"_s) + u'.' + format;
}

QString EntriesRegister::documentsFileName(const QDate& day)
{
    return u"pieces_"_s + day.toString(u"yyyy-MM-dd"_s) + u".zip"_s;
}

// ---- further pages -------------------------------------------------------------------------------

bool EntriesRegister::offersMorePages() const { return !m_allLoaded && m_firstPage.size() >= std::size_t(kPageSize); }

QCoro::Task<LoadAllOutcome> EntriesRegister::loadAllPages(PageFetch fetch)
{
    LoadAllOutcome outcome;
    // A second call during a load would fetch the same pages twice; it returns at once with the
    // default kind, skipped.
    if (m_loadingAll || m_allLoaded)
        co_return LoadAllOutcome(outcome);
    // The register may be destroyed while a page is awaited; the QPointer then turns null, while
    // the locals live on in the coroutine.
    QPointer<EntriesRegister> self(this);
    // The whole load runs under the filters and sort of its start; a reload raises the
    // generation, and from then on nothing this load reads joins the register.
    const std::int64_t generation = m_generation;
    const EntryFilters filters = m_filters;
    const entries::EntrySort sort = m_sort;
    // self is tested first, so m_generation is never read from a destroyed register. The test must
    // come after the wait and before any member is touched.
    const auto overtaken = [&] { return !self || self->m_generation != generation; };
    m_loadingAll = true;
    Q_EMIT changed();

    QSet<std::int64_t> held;
    for (const JournalEntry& entry : m_firstPage)
        held.insert(entry.id);
    // A load that follows a failed one starts again from page 2: the rows the failed one
    // left are replaced once the first new page is in.
    bool replaced = false;
    // A full page means another may follow. With 100, 100 and 37 rows the loop stops after page 3;
    // with exactly 200 entries it also asks page 3, whose empty answer counts as fresh and ends
    // the load as done.
    std::size_t lastCount = m_firstPage.size();
    int page = 2;
    outcome.kind = LoadAllOutcome::Kind::done;
    try {
        while (lastCount >= std::size_t(kPageSize)) {
            const EntryPageRequest request{filters, sort, page};
            std::vector<JournalEntry> rows = co_await fetch(request);
            if (overtaken()) {
                outcome.kind = LoadAllOutcome::Kind::abandoned;
                co_return LoadAllOutcome(outcome);
            }
            if (!replaced) {
                m_extraPages.clear();
                // m_visible still points into the cleared deque and must be rebuilt before
                // changed() is emitted.
                refreshVisible();
                replaced = true;
            }
            // A service that ignores the page number answers page 1 again and again: a page
            // that brings nothing new would never end the loop.
            const bool fresh = rows.empty() || std::any_of(rows.begin(), rows.end(), [&](const JournalEntry& e) {
                                   return !held.contains(e.id);
                               });
            if (!fresh) {
                // The repeated page is not stored and m_allLoaded stays false, so offersMorePages
                // can still offer the load.
                outcome.kind = LoadAllOutcome::Kind::repeated;
                break;
            }
            lastCount = rows.size();
            // Taken before the rows go in: with 100 further rows held, the new page starts at
            // index 100.
            const std::size_t first = m_extraPages.size();
            for (JournalEntry& entry : rows) {
                held.insert(entry.id);
                m_extraPages.push_back(std::move(entry));
            }
            // Only the new page is searched: the rows held already keep their places.
            appendVisible(first);
            Q_EMIT changed();
            ++page;
        }
    } catch (const std::exception& e) {
        if (overtaken()) {
            outcome.kind = LoadAllOutcome::Kind::abandoned;
            co_return LoadAllOutcome(outcome);
        }
        // Pages read before the failure stay, and since the load is not marked complete it can be
        // started again.
        outcome.kind = LoadAllOutcome::Kind::failed;
        outcome.message = failureText(e);
    } catch (...) {
        // Other exceptions go on to the caller, but the flag must be lowered first, or each later
        // call would be skipped until a reload.
        if (!overtaken()) {
            m_loadingAll = false;
            refreshVisible();
            Q_EMIT changed();
        }
        throw;
    }
    m_loadingAll = false;
    // Only a load that reached a short page marks the register complete; failed and repeated loads
    // pass here too.
    if (outcome.kind == LoadAllOutcome::Kind::done)
        m_allLoaded = true;
    outcome.rows = qsizetype(m_firstPage.size() + m_extraPages.size());
    refreshVisible();
    Q_EMIT changed();
    co_return LoadAllOutcome(outcome);
}

} // namespace kv
