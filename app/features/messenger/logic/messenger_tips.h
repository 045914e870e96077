#pragma once
// Whether the tips band above the composer was dismissed on this device. The answer is read once
// and kept for the rest of the session, so a dismissal hides the band in every conversation
// opened after it, even when the device's store could not keep it for the next run.
#include <QObject>
#include <QString>

#include <optional>

namespace kv {
class Preferences;
}

namespace kv::messenger {

class MessengerTips : public QObject {
    Q_OBJECT
public:
    static inline const QString kSeenKey = QStringLiteral("kestravon.msg_tips_seen");

    // `prefs` may be null: nothing is kept on the device, the band shows until dismissed.
    explicit MessengerTips(Preferences* prefs, QObject* parent = nullptr);

    // True once the band was dismissed; only a stored true counts.
    bool seen();
    void markSeen();

private:
    Preferences* m_prefs;
    std::optional<bool> m_seen;
};

} // namespace kv::messenger
