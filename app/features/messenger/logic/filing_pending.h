#pragma once
// The attachments whose filing is pending, for every open conversation of the signed-in user
// (it hangs off the Session): the filing lines say which of theirs are, and the light moving
// over an attachment follows the set. Each line claims its own id, so a line going away never
// takes out the id another line still claims, be it another file or the same file shown again
// (a bubble made anew, the same conversation open in two places).
#include <QObject>

#include <cstdint>
#include <map>
#include <set>

#include "util/notifier.h"

namespace kv::messenger {

class FilingPending : public QObject {
    Q_OBJECT
public:
    using Ids = std::set<std::int64_t>;

    explicit FilingPending(QObject* parent = nullptr) : QObject(parent) {}

    // The ids pending now; its value is replaced (never changed in place) and told only when an
    // id really enters or leaves it.
    Notifier<Ids>& ids() { return m_ids; }
    bool contains(std::int64_t id) const { return m_ids.value().contains(id); }

    // What `claimant` (a filing line) says of attachment `id`; an id of 0 or less is no id.
    // A claimant claims at most one id: a new one replaces its last.
    void set(const void* claimant, std::int64_t id, bool pending);
    // The claimant is gone: its claim with it.
    void release(const void* claimant) { set(claimant, 0, false); }

private:
    void publish();

    std::map<const void*, std::int64_t> m_claims;
    Notifier<Ids> m_ids;
};

} // namespace kv::messenger
