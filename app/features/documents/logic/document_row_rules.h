#pragma once
// What a documents row shows, decided without a widget: the subject line, the lock mark of
// closed periods and of documents made by the firm, overdue, the one row mark the grid draws,
// the status words and their colours, the accounting-package badge and the tooltips of the
// accountant sends and the links, and the key under which the list keeps its scroll position.
// The grid and both list rows read these, so a rule changes in one place.
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/documents/logic/documents_state.h"
#include "models/company.h"
#include "models/document.h"
#include "util/tone.h"

namespace kv {

// ---- status words ------------------------------------------------------------------------

// The same word and colour everywhere a document's status shows (grid, badges).
struct DocumentStatusOption {
    QString value;
    QString labelKey;
    Tone tone = Tone::amber; // the same in every theme
};

// "pending", "booked", "ignored", "merged", in that order.
const std::vector<DocumentStatusOption>& documentStatusOptions();
std::optional<DocumentStatusOption> documentStatusOption(const QString& status);
// The translated word, or the status as sent when it is none of the four.
QString documentStatusLabel(const QString& status);

// ---- subject -----------------------------------------------------------------------------

// Two codes of capitals, digits, dots, hyphens and underscores joined by a slash: the sibling
// product fills the subject with such party codes, which tell the reader nothing.
const QRegularExpression& partyCodesPattern();
// The trimmed subject unless it is empty or only party codes; else the trimmed communication.
QString rowSubject(const ImportedDocument& document);

// ---- closed periods and the lock mark ----------------------------------------------------

// Whether `date`'s calendar day lies in a closed part of the fiscal year: inside the year and
// either the year is closed or the first period that holds the day is locked.
bool periodClosed(const std::optional<QDateTime>& date, const FiscalYear& fiscalYear);

enum class LockMarkKind {
    none,
    periodClosed, // grey lock
    firmLocked,   // made by the firm, locked for the client's shop
    firmOpen,     // made by the firm, still open
};

struct LockMark {
    LockMarkKind kind = LockMarkKind::none;
    bool accent = false;     // accent colour, else muted
    QStringList tooltipKeys; // translated and joined by " · "
};

LockMark lockMark(const ImportedDocument& document, const FiscalYear& fiscalYear);
QString lockMarkTooltip(const LockMark& mark);

// ---- overdue and the row mark --------------------------------------------------------------

// Pending, not paid, and due before `today` (the local calendar date).
bool isOverdue(const ImportedDocument& document, QDate today);

// The grid's row style, first rule that applies (the icons are the widgets' choice).
enum class RowMarkKind {
    none,
    mutedStruck,       // merged or ignored: muted and struck through, no mark
    overdue,           // error colour, clock mark
    duplicate,         // warning background 8 %, difference mark
    pending,           // warning background 5 %, pending-actions mark
    thirdPartyWarning, // warning colour, amber warning mark without tooltip
};

struct RowMark {
    RowMarkKind kind = RowMarkKind::none;
    QString tooltipKey;         // empty without tooltip
    double backgroundAlpha = 0; // of the warning colour; 0: no background
};

RowMark rowMark(const ImportedDocument& document, QDate today);

// The duplicates badge of the rows: a probable duplicate not merged yet.
bool showsDuplicatesBadge(const ImportedDocument& document);

// ---- badges and tooltips of the desktop row --------------------------------------------------

struct SoftwareBadge {
    QString label; // the package's reference, else its name
    bool applied = false;
    // Green when applied; none: the accent colour of the theme.
    std::optional<Tone> tone;
    QStringList tooltipLines;
    QString tooltip() const { return tooltipLines.join(u'\n'); }
};

// `zone`: the user's time zone for the sync date.
SoftwareBadge softwareBadge(const AccountingSoftwareRef& ref, const QString& zone);
// One line per send: the address, then " · " and the date when known.
QString accountantSendsTooltip(const std::vector<AccountantSend>& sends, const QString& zone);
// One line per link: its translated relation and the linked number.
QString linksTooltip(const std::vector<DocumentLink>& links);

// ---- list scroll position --------------------------------------------------------------------

// "documents:" then page, page size, type, status, trimmed search, period start and end, party,
// minimum and maximum, joined by ":" (absent values as "null"): each combination of page and
// filters keeps its own scroll position.
QString documentListStorageKey(int page, int perPage, const DocumentFilters& filters, const QString& search);

// The date of a document or a due date in the user's date pattern; empty when none.
QString documentDateText(const std::optional<QDateTime>& date);

} // namespace kv
