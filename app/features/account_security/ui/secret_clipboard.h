#pragma once
// Copies a secret (an authenticator key, recovery codes) to the clipboard and takes it back:
// the clipboard 60 s after the copy, the X11 selection (what was selected in the dialog) when
// the dialog closes, each only while it still holds our text, so nothing the user copied since
// is lost.
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>

namespace kv {

class SecretClipboard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kKeepFor{60};
    // Runs `fire` after `delay`, past the life of the dialog; the application's uses a timer.
    using Later = std::function<void(std::chrono::milliseconds delay, std::function<void()> fire)>;

    // `shown`: the forms of the secret the dialog shows and the user may select.
    explicit SecretClipboard(QStringList shown, QObject* parent = nullptr, Later later = {});
    ~SecretClipboard() override;

    void copy(const QString& text);

private:
    QStringList m_ours;
    Later m_later;
};

} // namespace kv
