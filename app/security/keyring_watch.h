#pragma once
// Tells when the desktop's keyring (the Secret Service) reports a change to its collections:
// one created, changed or its properties changed, which is how the service tells that a
// collection was unlocked. Only a hint that a key may now be had: whoever listens asks the
// keychain itself, once per hint. On a desktop without the service (or without a session bus)
// it never tells anything.
#include <QObject>

namespace kv {

class KeyringWatch : public QObject {
    Q_OBJECT
public:
    explicit KeyringWatch(QObject* parent = nullptr);

    // Whether the session bus took the subscriptions.
    bool watching() const { return m_watching; }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onServiceSignal();

private:
    bool m_watching = false;
};

} // namespace kv
