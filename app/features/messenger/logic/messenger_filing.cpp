/*
 * Turns one filing record, read as loose JSON, into a status line, a class menu and a link, and
 * keeps the polling state that follows the record. The display functions hold no state of their
 * own. FilingWatch does: tick hands out a generation number, and the caller brings that number
 * back through applyAnswer or failed. Later records enter through takeRecord, whether they come
 * from an answer or from replace, so the settling step is decided in one place.
 */
#include "features/messenger/logic/messenger_filing.h"

#include <QUrl>

#include "features/messenger/logic/messenger_records.h"

using namespace Qt::StringLiterals;

namespace kv::messenger {

QString optionLabel(const Json& labels, const QString& language)
{
    if (!labels.is_object())
        return {};
    const QString own = text(labels, json::toUtf8(language));
    return own.isEmpty() ? text(labels, "fr") : own;
}

QString filingFolder(const Json& filing, const QString& language)
{
    QString folder = optionLabel(json::at(filing, "labels") ? *json::at(filing, "labels") : Json(), language);
    if (const Json* year = json::at(filing, "year"); !json::absent(year))
        folder += u", "_s + json::textOf(year);
    return folder;
}

FilingLine filingLine(const Json& filing, bool settling, bool canWrite, bool hasOpen, const QString& language)
{
    const QString actual = text(filing, "status");
    // While settling, the record may already say "filed" but the line is built as pending. The
    // controls below test this shown status, so opening, correcting and reviewing wait until the
    // settle step ends.
    const QString shown = settling ? u"pending"_s : actual;
    const QString folder = filingFolder(filing, language);
    FilingLine line;
    if (shown == u"pending"_s) {
        line.icon = u"auto_awesome"_s;
        const QString phase = text(filing, "phase");
        // Settling comes before the phase, because the phase belongs to a record that has already
        // moved on. A phase that is neither "analysing" nor "reading" gets the general pending
        // text.
        line.key = settling                  ? u"messenger.filing_step_filing"_s
                   : phase == u"analysing"_s ? u"messenger.filing_step_analysing"_s
                   : phase == u"reading"_s   ? u"messenger.filing_step_reading"_s
                                             : u"messenger.filing_pending"_s;
    } else if (shown == u"filed"_s) {
        line.icon = u"folder"_s;
        line.key = u"messenger.filing_filed"_s;
        line.args = {{u"name"_s, folder}};
    } else if (shown == u"review"_s) {
        line.icon = u"error_outline"_s;
        line.key = u"messenger.filing_review"_s;
        line.args = {{u"name"_s, folder}};
    } else if (shown == u"duplicate"_s) {
        line.icon = u"file_copy"_s;
        // The second text has a place for the folder's name, so it is chosen only when there is a
        // folder to put in.
        line.key = folder.isEmpty() ? u"messenger.filing_dup"_s : u"messenger.filing_duplicate"_s;
        if (!folder.isEmpty())
            line.args = {{u"name"_s, folder}};
    } else if (shown == u"failed"_s) {
        line.icon = u"block"_s;
        line.key = u"messenger.filing_manual"_s;
    } else {
        line.icon = u"folder_off"_s;
        line.key = u"messenger.filing_none"_s;
    }
    const Json* link = json::at(filing, "link");
    const bool hasLink = !json::absent(link);
    line.canOpen = hasLink && hasOpen && shown != u"pending"_s;
    // This list excludes and the one for reviewing includes: a status unknown here can be
    // corrected if the record allows it, but is not offered for review.
    line.canCorrect = canWrite && flag(filing, "can_correct")
                      && !QStringList{u"skipped"_s, u"removed"_s, u"failed"_s, u"pending"_s}.contains(shown);
    line.canReview = hasLink && QStringList{u"filed"_s, u"review"_s, u"duplicate"_s}.contains(shown);
    if (canWrite && shown == u"failed"_s) {
        line.fileLink = true;
        line.fileLinkRetries = true;
    } else if (canWrite && (shown == u"skipped"_s || shown == u"removed"_s)) {
        line.fileLink = true;
    }
    return line;
}

QString filingSearchText(const Json& filing)
{
    const Json* summary = json::at(filing, "summary");
    if (!summary || !summary->is_object())
        return {};
    const QString number = text(*summary, "number");
    return number.isEmpty() ? text(*summary, "supplier") : number;
}

std::optional<QString> filingDocumentId(const Json& filing)
{
    const Json* link = json::at(filing, "link");
    if (!link || !link->is_object())
        return std::nullopt;
    const QString id = text(*link, "document_id");
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// With an import, document "12" and number "F 7", the query is "tab=documents&rq_doc=12&q=F%207".
// If either the import or the document id is missing, the cloud tab is used, and the search part
// is left out when it would be empty.
QString filingReviewLink(const DossierToken& company, const Json& filing, bool hasImport)
{
    QStringList query;
    const auto document = filingDocumentId(filing);
    if (hasImport && document)
        query << u"tab=documents"_s << u"rq_doc="_s + QString::fromUtf8(QUrl::toPercentEncoding(*document));
    else
        query << u"tab=cloud"_s;
    // "&", "#" and "+" occur in document numbers: every reserved character is encoded.
    if (const QString search = filingSearchText(filing); !search.isEmpty())
        query << u"q="_s + QString::fromUtf8(QUrl::toPercentEncoding(search));
    return u"kestravon://open/company/"_s + QString::fromUtf8(QUrl::toPercentEncoding(company.text())) + u'?'
           + query.join(u'&');
}

std::vector<ClassChoice> classChoices(const std::vector<Json>& options, const Json& filing, bool retry,
                                      const QString& language)
{
    std::vector<ClassChoice> out;
    if (retry)
        out.push_back({.cls = u"auto"_s, .text = Strings::of(u"messenger.filing_retry"_s), .bold = true});
    const QString current = text(filing, "class");
    for (const Json& option : options) {
        const QString cls = text(option, "class");
        if (cls.isEmpty())
            continue;
        const Json* labels = json::at(option, "labels");
        out.push_back({.cls = cls,
                       .text = optionLabel(labels ? *labels : Json(), language),
                       .bold = !current.isEmpty() && cls == current,
                       .danger = cls == u"none"_s});
    }
    return out;
}

QString filingFailureKey(const QString& failureText)
{
    // The match is case-sensitive and looks for the word anywhere in the text; other failures get
    // the general message.
    return failureText.contains(u"locked"_s) ? u"messenger.filing_locked"_s : u"messenger.filing_error"_s;
}

FilingWatch::FilingWatch(Json filing, std::chrono::milliseconds now) : m_record(std::move(filing))
{
    // The record is already in place, so takeRecord compares a status with itself and a new watch
    // never starts out settling. The restart flag begins the watch at once when the filing is
    // pending.
    replace(m_record, now, true);
}

QString FilingWatch::status() const { return text(m_record, "status"); }

std::int64_t FilingWatch::attachmentId() const { return tolerantId(json::at(m_record, "attachment_id")).value_or(0); }

std::optional<std::int64_t> FilingWatch::tick(std::chrono::milliseconds now)
{
    if (!m_watching)
        return std::nullopt;
    // Tested before the outstanding request, so a request that never comes back cannot keep the
    // watch alive. With a start at 0 ms, the tick at 300,000 ms ends it.
    if (now - m_since >= kLongest) {
        m_watching = false;
        return std::nullopt;
    }
    if (m_outstanding)
        return std::nullopt;
    m_outstanding = ++m_generation;
    return m_outstanding;
}

// Expects the old record still in m_record, since the old status is read from it before the move.
// It sets the settling flag but does not clear it; settled() does that.
void FilingWatch::takeRecord(Json next)
{
    const QString before = status();
    const QString after = text(next, "status");
    // A pending filing that ends other than failed keeps its last step showing a moment.
    if (before == u"pending"_s && after != u"pending"_s && after != u"failed"_s)
        m_settling = true;
    m_record = std::move(next);
}

bool FilingWatch::applyAnswer(std::int64_t generation, const Json& answer)
{
    // The slot is freed even for an answer that is then dropped, otherwise the following ticks
    // would stay blocked. Example: a tick sends 2 and askOutside takes 3; answer 2 clears the slot
    // and returns false, answer 3 is applied.
    if (m_outstanding == generation)
        m_outstanding.reset();
    if (generation != m_generation)
        return false;
    std::vector<Json> options = objects(answer, "options");
    // An answer without options keeps the earlier ones, so the class menu does not go empty.
    if (!options.empty())
        m_options = std::move(options);
    std::vector<Json> filings = objects(answer, "filings");
    // Just the first filing is taken. Without one the record stays, yet the answer still counts as
    // applied.
    if (!filings.empty())
        takeRecord(std::move(filings.front()));
    if (status() != u"pending"_s)
        m_watching = false;
    return true;
}

// Neither the generation nor the start time changes, so repeated failures do not lengthen the 5
// minutes.
void FilingWatch::failed(std::int64_t generation)
{
    if (m_outstanding == generation)
        m_outstanding.reset();
}

void FilingWatch::replace(Json filing, std::chrono::milliseconds now, bool restart)
{
    // Whatever is out was asked about the record before this one.
    ++m_generation;
    m_outstanding.reset();
    takeRecord(std::move(filing));
    if (restart) {
        m_watching = status() == u"pending"_s;
        m_since = now;
    } else if (status() != u"pending"_s) {
        // Without a restart the watch can end here but not begin: a pending record leaves an ended
        // watch ended and a running one on its old window.
        m_watching = false;
    }
}

RefileAsk refileAsk(const Json& file)
{
    const auto id = tolerantId(json::at(file, "id"));
    const Json* filing = json::at(file, "filing");
    // The default result is Unavailable with id 0, so a file without a usable id or filing record
    // is never handed on for filing.
    if (!id || !filing || !filing->is_object())
        return {};
    const QString status = text(*filing, "status");
    // Failed, skipped, removed or anything new may be filed again.
    if (status == u"pending"_s || status == u"filed"_s || status == u"review"_s || status == u"duplicate"_s)
        return {.kind = RefileAsk::Kind::AlreadyFiled, .id = *id};
    return {.kind = RefileAsk::Kind::Refile, .id = *id};
}

} // namespace kv::messenger
