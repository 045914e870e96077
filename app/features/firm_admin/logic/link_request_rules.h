#pragma once
// The firm's link requests as the section above the dossier list reads them: the answer's
// requests and whether the user may decide them, the line of details under a shop's name, and
// what a decision's answer leaves behind. Loads are numbered, so an answer overtaken by a newer
// load (another firm, a reload after a decision) is dropped.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv::link_requests {

// The section polls this often.
inline constexpr int kPollSeconds = 120;
// Rows narrower than this put their buttons under the text.
inline constexpr int kWideRowWidth = 560;

struct Request {
    QString token;
    std::optional<QString> invitedAt; // the text as sent
    QString shopName;
    QString city;
    QString country;
    QString vat;
};

struct Listing {
    std::vector<Request> requests;
    bool canManage = false;
};

// Throws RecordReadError when "requests" is present and not a list; elements that are not
// objects are left out; "can_manage" counts only when it is exactly true.
Listing readListing(const Json& answer);

// The invitation's day in the user's zone, in the interface language's pattern; empty when the
// text does not read as a date.
QString dateText(const QString& invitedAt, const QString& zone);
// City and country, the VAT number and the date, those present, joined with "  ·  ".
QString detailLine(const Request& request, const QString& zone);
// "lr.subtitle_one" for one request, else "lr.subtitle_many" with {count}.
QString subtitle(qsizetype count);

struct DecisionOutcome {
    QString message;
    bool linked = false; // an accept whose answer says the link was made
};
DecisionOutcome decisionOutcome(const Json& answer, bool accept, const QString& shopName);

// The section's requests across loads and decisions.
class RequestList {
public:
    // A new load; earlier ones still on their way are overtaken.
    std::uint64_t beginLoad() { return ++m_generation; }
    // Takes a load's answer unless a newer load began; answers whether it did.
    bool applyLoad(std::uint64_t generation, Listing listing);
    // The request decided elsewhere or here leaves the current list.
    void remove(const QString& token);

    const std::vector<Request>& requests() const { return m_listing.requests; }
    bool canManage() const { return m_listing.canManage; }
    int count() const { return int(m_listing.requests.size()); }

private:
    std::uint64_t m_generation = 0;
    Listing m_listing;
};

} // namespace kv::link_requests
