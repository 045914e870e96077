#pragma once
// How the automatic filing of one received file is shown and followed: the status line's text
// and controls, the class choice, the review link, and the watch that asks the service every
// 3 s while the filing is pending, for 5 minutes at most. The watch never has two requests
// out: a tick while one is out does nothing, and an answer to a request made before the
// record last changed (a correction, a newer record of the message) is dropped, so a slow
// "pending" can never undo a "filed".
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "l10n/strings.h"
#include "models/dossier_token.h"
#include "models/json_read.h"

namespace kv::messenger {

// The folder's label in `language`, else in French, else empty; then ", " and the year.
QString filingFolder(const Json& filing, const QString& language);
QString optionLabel(const Json& labels, const QString& language);

struct FilingLine {
    QString icon; // the kit's icon name
    QString key;
    StringArgs args;
    bool canOpen = false;
    bool canCorrect = false;
    bool canReview = false;
    // "messenger.filing_file": with `retry` the class choice opens with the new analysis first;
    // without, the automatic filing is asked at once.
    bool fileLink = false;
    bool fileLinkRetries = false;
};

FilingLine filingLine(const Json& filing, bool settling, bool canWrite, bool hasOpen, const QString& language);

// The link that opens the document a filing produced: its documents tab when the dossier has
// an import of it, else the cloud documents; searched by number or supplier.
QString filingReviewLink(const DossierToken& company, const Json& filing, bool hasImport);
// The text the cloud search is opened with: the document's number, else its supplier.
QString filingSearchText(const Json& filing);
// The document of the sibling product that the filing produced, when it names one.
std::optional<QString> filingDocumentId(const Json& filing);

// One entry of the class choice: the class it answers, its text and how it stands out.
struct ClassChoice {
    QString cls;
    QString text;
    bool bold = false;   // the new analysis, or the class the file is in now
    bool danger = false; // "none": the file is not filed at all
};
// The entries of the class choice, in the service's order; with `retry`, the new analysis
// ("auto") first. Options without a class are left out: choosing one would send nothing.
std::vector<ClassChoice> classChoices(const std::vector<Json>& options, const Json& filing, bool retry,
                                      const QString& language);

// From "messenger.filing_locked" or "messenger.filing_error", by the failure's text.
QString filingFailureKey(const QString& failureText);

class FilingWatch {
public:
    static constexpr std::chrono::milliseconds kTick{3000};
    static constexpr std::chrono::minutes kLongest{5};
    static constexpr std::chrono::milliseconds kSettle{750};

    FilingWatch(Json filing, std::chrono::milliseconds now);

    const Json& record() const { return m_record; }
    QString status() const;
    std::int64_t attachmentId() const;
    const std::vector<Json>& options() const { return m_options; }
    bool settling() const { return m_settling; }
    bool watching() const { return m_watching; }
    // Pending, or its last step still showing.
    bool pendingShown() const { return status() == QStringLiteral("pending") || m_settling; }

    // A tick of the 3 s timer: the generation of the request to make, or none (nothing to ask,
    // a request still out, or the 5 minutes are over, which ends the watch).
    std::optional<std::int64_t> tick(std::chrono::milliseconds now);
    // A filings answer; false when it came too late to count.
    bool applyAnswer(std::int64_t generation, const Json& answer);
    // The request of `generation` failed: the next tick may ask again.
    void failed(std::int64_t generation);
    // A record from elsewhere (a correction's answer, the message's own record): requests
    // already out no longer count. `restart` begins a new 5-minute window when it is pending.
    void replace(Json filing, std::chrono::milliseconds now, bool restart);
    // A request made outside the ticks (the class choice's look-up): the generation its answer
    // is applied with. Answers to requests made before it no longer count.
    std::int64_t askOutside() { return ++m_generation; }
    // The settle step ended.
    void settled() { m_settling = false; }

private:
    void takeRecord(Json next);

    Json m_record;
    std::vector<Json> m_options;
    std::chrono::milliseconds m_since{0};
    bool m_watching = false;
    bool m_settling = false;
    std::optional<std::int64_t> m_outstanding;
    std::int64_t m_generation = 0;
};

// What "file into the documents" does with a received file: say filing is not offered for it,
// say it is filed already (or on its way), or hand its id to the service's automatic filing.
struct RefileAsk {
    enum class Kind { Unavailable, AlreadyFiled, Refile };
    Kind kind = Kind::Unavailable;
    std::int64_t id = 0;
};
RefileAsk refileAsk(const Json& file);

} // namespace kv::messenger
