#pragma once
// The CODA files card of the bank view: the state it keeps between builds and the rules that
// turn the service's list into what the card shows (the per-account summary, the month bands,
// the row texts, the export dialog's first range and where the period ZIP comes from).
//
// The client never reads a CODA file itself: every number shown here is one the service sent
// with the list.
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "models/bank.h"
#include "models/card_statement.h"
#include "models/paged_result.h"

namespace kv {

// ---- selection keys ---------------------------------------------------------------------------

QString codaKey(std::int64_t fileId);               // "coda:42"
QString cardStatementKey(std::int64_t statementId); // "card_statement:7"
// The bank view's visible keys in display order: the CODA files, then the card statements shown
// after the card filter, then the transactions on screen.
QStringList bankVisibleKeys(const std::vector<CodaFile>& codaFiles, const std::vector<CardStatement>& cardStatements,
                            const std::vector<std::int64_t>& transactionIds);

// ---- summary ----------------------------------------------------------------------------------

// The journal's code, else the account IBAN, else "?".
QString codaAccountKey(const CodaFile& file);

// One chip of the header's summary: the latest statement of one account.
struct CodaSummaryChip {
    QString accountKey;
    CodaFile file;
    QString text;    // "n° 12 · 31/03  1 234,56"
    QString tooltip; // "KBC Business · Extrait n° 12 · 31/03/2025"
};
// One chip per account key in the order the keys were first met; for each key the file with the
// strictly latest period end (a file without an end counts as the earliest; ties keep the first).
std::vector<CodaSummaryChip> codaSummary(const std::vector<CodaFile>& files, const QString& language);

// ---- month bands ------------------------------------------------------------------------------

// One line of the card's list: a month band or a file row.
struct CodaListLine {
    bool band = false;
    // A band: its first day of month (none for files without dates), its title and the number of
    // files of the whole answer in that month (0 for the dateless band).
    std::optional<QDate> month;
    QString title;
    int count = 0;
    // A file row: its index in the answer.
    int fileIndex = -1;
};
// Files in the order received, with a band before the first file and before each file whose
// month differs from the previous file's.
std::vector<CodaListLine> codaListLines(const std::vector<CodaFile>& files, const QString& language);
// "Janvier 2024": the stand-alone month name of the language's locale, capitalised, and the year.
QString codaMonthTitle(QDate month, const QString& language);

// ---- row texts --------------------------------------------------------------------------------

// "31/03/2025"; "01/03 → 31/03/2025"; "28/12/2024 → 03/01/2025"; one date alone; "" without dates.
QString codaPeriodText(const CodaFile& file, const QString& datePattern);
// "Extrait n° 12 · #3", either part alone, or "".
QString codaReferenceText(const CodaFile& file);
// "{count} mouvement" for 0 and 1, "{count} mouvements" from 2.
QString codaCountText(std::int64_t count);
// The translated status word, else the word as sent.
QString codaStatusText(const QString& status);
// The narrow row's last line: the reference (left out when empty), the movements and the
// status, joined by " · ".
QString codaNarrowDetailText(const CodaFile& file);
// "Solde " is the caller's; this is "100,00 → 250,00" (0 for a missing balance).
QString codaBalancesText(const CodaFile& file, const QString& language);

// The preview's file name, title and subtitle.
QString codaPreviewFileName(const CodaFile& file); // "stmt.cod" → "stmt.pdf", "" → ".pdf"
QString codaPreviewTitle(const CodaFile& file);
QString codaPreviewSubtitle(const CodaFile& file);
// The message of a failed preview or statement PDF: "file_unavailable" (message or code) is
// worded, a service failure gives its message, anything else its text.
QString bankFileFailureText(std::exception_ptr failure);

// ---- export -----------------------------------------------------------------------------------

struct BankDateSpan {
    QDate from;
    QDate to;
    bool operator==(const BankDateSpan&) const = default;
};
// The export dialog's first range: the chosen period when there is one, else the earliest start
// to the latest end of the files (1 January of `today`'s year without any start, `today` without
// any end).
BankDateSpan codaExportInitialRange(const std::vector<CodaFile>& files, const std::optional<BankDateSpan>& chosen,
                                    QDate today);
// "CODA_2025-01-01_2025-12-31.zip"
QString codaZipName(const BankDateSpan& range);
// "ZIP assemblé sur l'appareil : 3 fichier(s), 1 absent(s) de l'appareil."
QString codaLocalZipInfo(int count, int missing);

// Where the period ZIP comes from. `hub` says the offline layer exists on this device.
struct CodaZipRoads {
    bool hub = false;
    bool serviceReachable = true;
    bool localAvailable = false;
};
// Straight to the device, without asking the service.
bool codaZipOnDeviceFirst(const CodaZipRoads& roads);
// After the service's failure: whether the device stands in (`serverUnavailable`: the failure
// means the service cannot be reached).
bool codaZipDeviceAfterFailure(const CodaZipRoads& roads, bool serverUnavailable);

// The export formats of the dialog, "cod" first.
QStringList codaExportFormats();
// "CODA (.zip)" for "cod", the value in capitals for the others.
QString codaExportFormatLabel(const QString& format);

// ---- state ------------------------------------------------------------------------------------

// What the card's list request asks for.
struct CodaQuery {
    QDate from;
    QDate to;
    std::optional<std::int64_t> journalId;
    bool operator==(const CodaQuery&) const = default;
};

// The card's own state, held by the bank view's model. The list request runs through the
// injected loader; an answer overtaken by a newer request is dropped.
class CodaFilesState : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<PagedResult<CodaFile>>(CodaQuery)>;

    explicit CodaFilesState(Loader loader, QObject* parent = nullptr);
    ~CodaFilesState() override;

    // Starts a list request for `query`; the previous answer stays until the new one arrives.
    void reload(CodaQuery query);
    // Asks again with the last query (after a generation).
    void reloadSame();
    const std::optional<CodaQuery>& lastQuery() const { return m_query; }

    bool loading() const { return m_loading; }
    bool answered() const { return m_answered; }
    // The failure's text of the last request, none when it succeeded.
    const std::optional<QString>& error() const { return m_error; }
    // The items of the last answer; empty before any answer and after a failure.
    const std::vector<CodaFile>& files() const { return m_files; }
    std::int64_t total() const { return m_total; }
    const CodaFile* file(std::int64_t id) const;

    bool expanded() const { return m_expanded; }
    void setExpanded(bool on);
    void toggleExpanded() { setExpanded(!m_expanded); }

    bool generating() const { return m_generating; }
    void setGenerating(bool on);

    // One mark for the whole card: the file whose preview or download runs.
    const std::optional<std::int64_t>& busyId() const { return m_busyId; }
    void setBusy(std::int64_t id);
    // Clears the mark whoever set it: two fetches one after the other, the first one's end
    // clears the second's mark.
    void clearBusy();
    // Preview and download of `file` are possible: stored and not the one being fetched.
    bool canFetch(const CodaFile& file) const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> run(CodaQuery query, std::uint64_t generation);

    Loader m_loader;
    std::optional<CodaQuery> m_query;
    std::uint64_t m_generation = 0;
    bool m_loading = false;
    bool m_answered = false;
    std::optional<QString> m_error;
    std::vector<CodaFile> m_files;
    std::int64_t m_total = 0;
    bool m_expanded = false;
    bool m_generating = false;
    std::optional<std::int64_t> m_busyId;
};

} // namespace kv
