#pragma once
// The user's handled marks and the switch that hides handled messages, shared by every open
// conversation of the signed-in user (it hangs off the Session). The marks are kept on the
// device and copied to the user's interface preferences on the service, from which each newly
// opened conversation reloads them; the switch stays on the device.
#include <QObject>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "features/messenger/logic/handled_set.h"
#include "util/clock.h"

namespace kv {
class Preferences;
}

namespace kv::messenger {

class MessengerHandled : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveDelay{800};
    static inline const QString kMarksKey = QStringLiteral("kestravon.messenger_handled");
    static inline const QString kHideKey = QStringLiteral("kestravon.messenger_hide_handled");

    using Fetch = std::function<QCoro::Task<Json>()>;
    using Save = std::function<QCoro::Task<void>(Json)>;

    // `prefs` may be null (nothing kept on the device); an empty `debounce` uses a real timer.
    explicit MessengerHandled(Preferences* prefs, DebounceFactory debounce = {}, QObject* parent = nullptr);

    // Reads the device's copy once, then the service's copy, which replaces the marks: marks
    // toggled here while it was on its way are applied over it, not lost.
    QCoro::Task<void> load(Fetch fetch, Save save);
    bool contains(std::int64_t id) const { return m_marks.contains(id); }
    // Flips the mark; a burst of toggles sends one write 800 ms after the last.
    void toggle(std::int64_t id);
    QCoro::Task<void> flush();
    bool hideHandled() const { return m_hide; }
    void setHideHandled(bool hide);
    const HandledSet& marks() const { return m_marks; }

Q_SIGNALS:
    void changed();

private:
    void saveLocal();

    Preferences* m_prefs;
    std::unique_ptr<DebounceTimer> m_saveTimer;
    HandledSet m_marks;
    bool m_hide = false;
    bool m_localLoaded = false;
    Save m_save;
    // Toggles made while a fetch was out, replayed over its answer; cleared when none is out.
    std::vector<std::pair<std::int64_t, bool>> m_toggles;
    int m_fetchesOut = 0;
    std::int64_t m_fetchGeneration = 0;
    std::int64_t m_appliedGeneration = 0;
};

} // namespace kv::messenger
