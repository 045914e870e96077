#pragma once
// What the details of one document show, decided without a widget: the status badge, the
// texts and controls of each line, the file and link chips, the footer's items and which of
// its buttons are offered or enabled, the labels handed to the history, preview and e-mail
// doors, and the fresh copies that an ignore or a line correction swap in. The details panel
// and the document sheet draw what these answer.
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/document.h"
#include "util/appearance.h"
#include "util/tone.h"

namespace kv::docdetails {

// The tones of the details, the same in every theme: green for booked, paid and the booking's
// snack bar; amber for pending and accounts missing from the chart; slate for ignored and
// merged; violet for a corrected line.

// Amounts are written with two decimals in the number format of the appearance choices (or
// the interface language's), without a currency sign.
struct AmountFormat {
    NumberFormatStyle style = NumberFormatStyle::language;
    QString language = QStringLiteral("fr");

    // The user's choices in force now.
    static AmountFormat current();
    QString operator()(const JsonNumber& value) const;
};

// ---- status badge --------------------------------------------------------------------------
struct BadgeLook {
    QString labelKey;
    Tone tone = Tone::amber;
};
BadgeLook statusBadge(const QString& status);

// ---- words of the service shown through the catalogues --------------------------------------
// "documents.type." + type; the raw type when the catalogues hold no text for it.
QString typeLabel(const QString& type);
// "documents.link." + relation; the raw relation when the catalogues hold none.
QString relationLabel(const QString& relation);

// ---- one line of the lines table --------------------------------------------------------------
struct LineRow {
    QString description;
    QString qtyPrice; // "documents.qty_price" with the plain quantity and the unit price
    QString net;
    QString taxRate; // rounded to a whole percent: "21 %"
    QString recorded;
    bool recordedMissing = false; // not in the chart, or no account at all: drawn in amber
    // A booked document shows its account as text; every other status offers a picker.
    bool accountIsText = false;
    QString accountText;
    // The account the picker shows, taken from the dossier's accounts.
    std::optional<Account> pickerValue;
    // Changes with the line's actual account, so that the picker starts afresh after a
    // correction.
    QString pickerKey;
    bool showCorrected = false;
};
LineRow lineRow(const ImportedDocument& document, const ImportedDocumentLine& line,
                const std::vector<Account>& accounts, const AmountFormat& amounts);

// ---- files and links ----------------------------------------------------------------------------
enum class FileIcon { pdf, image, file };
struct FileChip {
    FileIcon icon = FileIcon::file;
    bool accent = false; // the document's own file ("main")
    QString label;
    QString tooltip; // the kind, then " · " and the size when it is known
    bool pressable = false;
    bool opensPreview = false; // a PDF opens in the preview panel; anything else outside
};
FileChip fileChip(const DocumentFile& file);

struct LinkChip {
    QString text;
    QString tooltip;
    // Only a link with a number can bring its document into the list (by searching for it).
    std::optional<QString> searchFor;
};
LinkChip linkChip(const DocumentLink& link, const AmountFormat& amounts);

// ---- the footer --------------------------------------------------------------------------------
struct FooterPlan {
    std::optional<QString> mergedInto; // "documents.duplicates.merged_into" with the target id
    std::optional<QString> due;
    bool paid = false;
    std::optional<QString> communication;
    QString totals;
    bool previewPdf = false;
    bool xml = false;
    bool siblingHistory = false;
    bool ignoreShown = false;    // not for a booked document
    bool ignoreRestores = false; // the ignored document's button restores it
    bool ignoreEnabled = false;
    bool bookEnabled = false;
};
FooterPlan footerPlan(const ImportedDocument& document, std::optional<std::int64_t> busyId,
                      const AmountFormat& amounts);

// The sibling product keeps its own history of the documents it sent, known by their id there.
bool offersSiblingHistory(const ImportedDocument& document);

// ---- labels handed to the doors -------------------------------------------------------------------
// The number, else the third party, else "#" and the id.
QString historyLabel(const ImportedDocument& document);
// The sheet's title: the number and the third party, the empty ones left out, joined by " · ".
QString sheetTitle(const ImportedDocument& document);
// The type's label and the number, trimmed (the preview's and the e-mail's title).
QString typeAndNumber(const ImportedDocument& document);
// The third party and the gross amount, joined by " · ".
QString previewSubtitle(const ImportedDocument& document, const AmountFormat& amounts);
// The e-mail's one attachment line: the title and, when known, the third party.
QString mailAttachmentLine(const ImportedDocument& document);
// The e-mail's subject: the title, only when the document has a number.
std::optional<QString> mailSubject(const ImportedDocument& document);
// One skipped document of a booking of all: number (else "#" + id), party, reason.
QString skippedLine(const SkippedDocument& skipped);

// ---- booking of all pending documents ---------------------------------------------------------
// The count asks for one row of the pending documents of the fiscal year of the type filter
// only: the view's period, search, party and amount filters do not apply to booking all.
struct BookAllCount {
    std::optional<QString> direction;
    std::optional<QString> type;
    QString status = QStringLiteral("pending");
    QDate from;
    QDate to;
    int page = 1;
    int perPage = 1;
    bool operator==(const BookAllCount&) const = default;
};
BookAllCount bookAllCountArgs(const std::optional<QString>& apiDirection, const std::optional<QString>& apiType,
                              const FiscalYear& fiscalYear);

// ---- fresh copies of a changed document ---------------------------------------------------------
ImportedDocument withStatus(ImportedDocument document, const QString& status);
// The line's actual account and correction time taken from the service's answer; the rest of
// the line (and the other lines) as they were.
ImportedDocument withCorrectedLine(ImportedDocument document, std::int64_t lineId,
                                   const ImportedDocumentLine& answered);

} // namespace kv::docdetails
