/*
 * Builds the keys, summary chips, month bands and texts for a list of CODA files, chooses the
 * export range and the way to a zip, and keeps the current files in CodaFilesState. The helpers
 * work from what is handed to them and keep nothing between calls. reload stores the query, raises
 * the generation and launches run, which awaits the injected loader and writes the answer only if
 * no later reload came. A success and a failure both replace files, total and error together, then
 * emit changed.
 */
#include "features/bank/logic/coda_files_state.h"

#include <QHash>
#include <QLocale>
#include <QPointer>

#include "l10n/strings.h"
#include "services/api_exception.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

QString codaAmount(const std::optional<JsonNumber>& value, const QString& language)
{
    const Decimal amount = value ? value->toDecimal() : Decimal();
    return formatAmount(amount, AppPreferences::instance().state.value().numberFormat, language);
}

std::optional<QDate> codaMonthOf(const CodaFile& file)
{
    // The end decides the month and the start only stands in for it: 28 January to 2 February is
    // February. Day 1 makes all dates of a month equal, as the hash in codaListLines needs.
    const std::optional<QDateTime>& date = file.periodTo ? file.periodTo : file.periodFrom;
    if (!date)
        return std::nullopt;
    const QDate day = date->date();
    return QDate(day.year(), day.month(), 1);
}

QString codaDayMonth(const QDate& day) { return day.toString(u"dd/MM"_s); }

} // namespace

// The prefix keeps ids of different kinds apart in one list: file 5 is coda:5, card statement 5 is
// card_statement:5.
QString codaKey(std::int64_t fileId) { return u"coda:"_s + QString::number(fileId); }

QString cardStatementKey(std::int64_t statementId) { return u"card_statement:"_s + QString::number(statementId); }

QStringList bankVisibleKeys(const std::vector<CodaFile>& codaFiles, const std::vector<CardStatement>& cardStatements,
                            const std::vector<std::int64_t>& transactionIds)
{
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(codaFiles.size() + cardStatements.size() + transactionIds.size()));
    for (const CodaFile& file : codaFiles)
        keys.append(codaKey(file.id));
    for (const CardStatement& statement : cardStatements)
        keys.append(cardStatementKey(statement.id));
    for (std::int64_t id : transactionIds)
        keys.append(u"bank_transaction:"_s + QString::number(id));
    return keys;
}

QString codaAccountKey(const CodaFile& file)
{
    if (file.journal && !file.journal->code.isEmpty())
        return file.journal->code;
    if (file.accountIban && !file.accountIban->isEmpty())
        return *file.accountIban;
    // Files with neither a journal code nor an IBAN share this key and so one summary chip.
    return u"?"_s;
}

std::vector<CodaSummaryChip> codaSummary(const std::vector<CodaFile>& files, const QString& language)
{
    std::vector<CodaSummaryChip> chips;
    // Holds positions in chips, not pointers, as push_back may move the elements.
    QHash<QString, std::size_t> slotOf;
    for (const CodaFile& file : files) {
        const QString key = codaAccountKey(file);
        const auto found = slotOf.constFind(key);
        if (found == slotOf.constEnd()) {
            slotOf.insert(key, chips.size());
            chips.push_back({key, file, {}, {}});
            continue;
        }
        const CodaFile& held = chips[*found].file;
        // A file without an end is the earliest possible; a tie keeps the one met first.
        const bool later = file.periodTo && (!held.periodTo || *file.periodTo > *held.periodTo);
        // Ends of 31 January, none and 28 February leave the February file in the chip.
        if (later)
            chips[*found].file = file;
    }
    // Texts are written only after all files were compared, when each chip holds the latest file
    // of its account. Statement 12 ending on 31 March gives "n° 12 · 31/03", two spaces and the
    // closing balance.
    const QString datePattern = datePatternFor(language);
    for (CodaSummaryChip& chip : chips) {
        const CodaFile& file = chip.file;
        QString text;
        if (file.statementNumber)
            text += u"n° "_s + QString::number(*file.statementNumber) + u" · "_s;
        if (file.periodTo)
            text += codaDayMonth(file.periodTo->date());
        text += u"  "_s + codaAmount(file.closingBalance, language);
        chip.text = text;

        QStringList parts;
        if (file.journal && !file.journal->label.isEmpty())
            parts.append(file.journal->label);
        else if (file.accountIban && !file.accountIban->isEmpty())
            parts.append(*file.accountIban);
        if (file.statementNumber)
            parts.append(
                Strings::of(u"bank.coda_statement"_s, {{u"number"_s, QString::number(*file.statementNumber)}}));
        if (file.periodTo)
            parts.append(file.periodTo->date().toString(datePattern));
        chip.tooltip = parts.join(u" · "_s);
    }
    return chips;
}

QString codaMonthTitle(QDate month, const QString& language)
{
    const QLocale locale(intlTagFor(language));
    QString name = locale.standaloneMonthName(month.month(), QLocale::LongFormat);
    // Some languages write month names in lower case. The test keeps an empty name, as for an
    // invalid month, from being indexed.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name + u' ' + QString::number(month.year());
}

std::vector<CodaListLine> codaListLines(const std::vector<CodaFile>& files, const QString& language)
{
    // Every band counts the files of its month in the whole answer, wherever they stand.
    QHash<QDate, int> perMonth;
    for (const CodaFile& file : files) {
        if (const std::optional<QDate> month = codaMonthOf(file))
            ++perMonth[*month];
    }
    std::vector<CodaListLine> lines;
    // Two levels are needed: the outer one empty means no file was seen yet, the inner one empty
    // means the last file had no month. A first file without a month therefore still opens a band.
    std::optional<std::optional<QDate>> previous;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::optional<QDate> month = codaMonthOf(files[i]);
        // Only neighbours are compared, so files of March, February, March give three bands, with
        // counts 2, 1 and 2.
        if (!previous || *previous != month) {
            CodaListLine band;
            band.band = true;
            band.month = month;
            band.title = month ? codaMonthTitle(*month, language) : u"—"_s;
            band.count = month ? perMonth.value(*month) : 0;
            lines.push_back(band);
            previous = month;
        }
        CodaListLine row;
        row.fileIndex = static_cast<int>(i);
        lines.push_back(row);
    }
    return lines;
}

QString codaPeriodText(const CodaFile& file, const QString& datePattern)
{
    const std::optional<QDate> from = file.periodFrom ? std::optional(file.periodFrom->date()) : std::nullopt;
    const std::optional<QDate> to = file.periodTo ? std::optional(file.periodTo->date()) : std::nullopt;
    if (from && to) {
        if (*from == *to)
            return to->toString(datePattern);
        // The start drops its year when both ends share it: 01/03 → 31/03/2024 under a dd/MM/yyyy
        // pattern, but 28/12/2023 → 03/01/2024 across the new year. Only the end follows
        // datePattern here.
        const QString start = from->year() == to->year() ? from->toString(u"dd/MM"_s) : from->toString(u"dd/MM/yyyy"_s);
        return start + u" → "_s + to->toString(datePattern);
    }
    if (to)
        return to->toString(datePattern);
    if (from)
        return from->toString(datePattern);
    return {};
}

QString codaReferenceText(const CodaFile& file)
{
    QStringList parts;
    if (file.statementNumber)
        parts.append(Strings::of(u"bank.coda_statement"_s, {{u"number"_s, QString::number(*file.statementNumber)}}));
    if (file.sequence)
        parts.append(u"#"_s + QString::number(*file.sequence));
    return parts.join(u" · "_s);
}

QString codaCountText(std::int64_t count)
{
    // 0 takes the singular key along with 1; the plural starts at 2.
    const QString key = count >= 2 ? u"bank.coda_transactions"_s : u"bank.coda_transactions_one"_s;
    return Strings::of(key, {{u"count"_s, QString::number(count)}});
}

QString codaStatusText(const QString& status)
{
    const QString key = u"bank.status."_s + status;
    const QString text = Strings::of(key);
    // A text equal to its key is taken as a missing entry, and the status is then shown as
    // received.
    return text == key ? status : text;
}

QString codaNarrowDetailText(const CodaFile& file)
{
    QStringList parts;
    if (const QString reference = codaReferenceText(file); !reference.isEmpty())
        parts.append(reference);
    parts.append(codaCountText(file.transactionsCount));
    parts.append(codaStatusText(file.status));
    return parts.join(u" · "_s);
}

QString codaBalancesText(const CodaFile& file, const QString& language)
{
    return codaAmount(file.openingBalance, language) + u" → "_s + codaAmount(file.closingBalance, language);
}

QString codaPreviewFileName(const CodaFile& file)
{
    // Only the last extension is replaced: a.b.cod becomes a.b.pdf, and a name without a dot just
    // gains .pdf.
    const qsizetype dot = file.filename.lastIndexOf(u'.');
    const QString stem = dot < 0 ? file.filename : file.filename.left(dot);
    return stem + u".pdf"_s;
}

QString codaPreviewTitle(const CodaFile& file)
{
    if (file.statementNumber)
        return Strings::of(u"bank.coda_statement"_s, {{u"number"_s, QString::number(*file.statementNumber)}});
    return file.filename;
}

QString codaPreviewSubtitle(const CodaFile& file)
{
    if (file.journal && !file.journal->label.isEmpty())
        return file.journal->label;
    if (file.accountIban && !file.accountIban->isEmpty())
        return *file.accountIban;
    return file.filename;
}

QString bankFileFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        // The marker may come in either field and is swapped for a readable text; other messages
        // pass through unchanged.
        if (e.message == u"file_unavailable"_s || e.code == u"file_unavailable"_s)
            return Strings::of(u"cards.pdf_unavailable"_s);
        return e.message;
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
        return Strings::of(u"cards.failed"_s);
    }
}

BankDateSpan codaExportInitialRange(const std::vector<CodaFile>& files, const std::optional<BankDateSpan>& chosen,
                                    QDate today)
{
    if (chosen)
        return *chosen;
    // The two ends are sought apart: files of January and March give 1 January to 31 March,
    // February included. An end that no file supplies falls back alone, to 1 January of today's
    // year or to today.
    std::optional<QDate> earliest;
    std::optional<QDate> latest;
    for (const CodaFile& file : files) {
        if (file.periodFrom && (!earliest || file.periodFrom->date() < *earliest))
            earliest = file.periodFrom->date();
        if (file.periodTo && (!latest || file.periodTo->date() > *latest))
            latest = file.periodTo->date();
    }
    return {earliest.value_or(QDate(today.year(), 1, 1)), latest.value_or(today)};
}

QString codaZipName(const BankDateSpan& range)
{
    return u"CODA_"_s + range.from.toString(Qt::ISODate) + u'_' + range.to.toString(Qt::ISODate) + u".zip"_s;
}

QString codaLocalZipInfo(int count, int missing)
{
    return Strings::plural(u"lx.docs_zip_local"_s, count,
                           {{u"count"_s, QString::number(count)}, {u"missing"_s, QString::number(missing)}});
}

bool codaZipOnDeviceFirst(const CodaZipRoads& roads)
{
    // Differs from codaZipDeviceAfterFailure in its trigger: here the service is out of reach,
    // there the server was reported unavailable. Both need hub and localAvailable.
    return roads.hub && !roads.serviceReachable && roads.localAvailable;
}

bool codaZipDeviceAfterFailure(const CodaZipRoads& roads, bool serverUnavailable)
{
    return roads.hub && roads.localAvailable && serverUnavailable;
}

QStringList codaExportFormats() { return {u"cod"_s, u"pdf"_s, u"xlsx"_s, u"csv"_s}; }

QString codaExportFormatLabel(const QString& format)
{
    return format == u"cod"_s ? u"CODA (.zip)"_s : format.toUpper();
}

// ---- state ------------------------------------------------------------------------------------

CodaFilesState::CodaFilesState(Loader loader, QObject* parent) : QObject(parent), m_loader(std::move(loader)) {}

CodaFilesState::~CodaFilesState() = default;

void CodaFilesState::reload(CodaQuery query)
{
    // Kept for reloadSame. The files of the earlier answer stay in place until the new outcome
    // arrives.
    m_query = query;
    const std::uint64_t generation = ++m_generation;
    m_loading = true;
    // Emitted before the launch, so listeners learn of the loading first even if the loader
    // answers without suspending.
    Q_EMIT changed();
    launch(run(query, generation), u"CODA files"_s);
}

void CodaFilesState::reloadSame()
{
    // Before the first reload there is no query to repeat, and the call does nothing.
    if (m_query)
        reload(*m_query);
}

QCoro::Task<void> CodaFilesState::run(CodaQuery query, std::uint64_t generation)
{
    // Detects destruction during the wait; page and failure belong to the coroutine's frame and
    // can be filled even if the object is gone.
    QPointer<CodaFilesState> self(this);
    std::optional<PagedResult<CodaFile>> page;
    std::optional<QString> failure;
    try {
        PagedResult<CodaFile> answer = co_await m_loader(query);
        page = std::move(answer);
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
        failure = Strings::of(u"cards.failed"_s);
    }
    // A newer request or the end of the view makes this answer worthless.
    if (!self || generation != m_generation)
        co_return;
    // Reached only by the latest request, so an overtaken one cannot end the loading mark early.
    m_loading = false;
    m_answered = true;
    if (page) {
        m_error.reset();
        m_files = std::move(page->data);
        m_total = page->total;
    } else {
        m_error = failure;
        // Emptied so that an error is not shown beside files of an earlier answer.
        m_files.clear();
        m_total = 0;
    }
    Q_EMIT changed();
}

const CodaFile* CodaFilesState::file(std::int64_t id) const
{
    for (const CodaFile& file : m_files) {
        // The address points into m_files and is good only until the next answer.
        if (file.id == id)
            return &file;
    }
    return nullptr;
}

void CodaFilesState::setExpanded(bool on)
{
    if (m_expanded == on)
        return;
    m_expanded = on;
    Q_EMIT changed();
}

void CodaFilesState::setGenerating(bool on)
{
    if (m_generating == on)
        return;
    m_generating = on;
    Q_EMIT changed();
}

void CodaFilesState::setBusy(std::int64_t id)
{
    m_busyId = id;
    Q_EMIT changed();
}

void CodaFilesState::clearBusy()
{
    if (!m_busyId)
        return;
    m_busyId.reset();
    Q_EMIT changed();
}

// With no busy mark the comparison is true for every id, so hasFile alone decides; while 7 is
// marked, file 7 is refused.
bool CodaFilesState::canFetch(const CodaFile& file) const { return file.hasFile && m_busyId != file.id; }

} // namespace kv
