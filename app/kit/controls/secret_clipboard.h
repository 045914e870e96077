#pragma once
// A secret handed to the clipboard for a moment only: a minute after the last copy the
// clipboard is emptied when it still holds what was copied, and when the view that shows the
// secret closes, the X11 selection is emptied when it still holds part of it. Nothing is
// emptied that the user put there since. The object outlives its view until its minute is over
// (it hangs on the application's clipboard), then goes. It never writes the secret anywhere else.
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

#include "util/clock.h"

namespace kv {

class SecretClipboard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kHold{60};

    // `secret`: the text whose parts must not stay in the selection; `shown`: each form of it
    // the view shows (a key grouped by four, codes one by one and together). `timers`: the real
    // ones when none.
    explicit SecretClipboard(QString secret, DebounceFactory timers = {});
    explicit SecretClipboard(QStringList shown, DebounceFactory timers = {});
    ~SecretClipboard() override;

    // Puts `text` on the clipboard and starts the minute again.
    void copy(const QString& text);
    // The view closed: the selection is emptied if it holds part of the secret; the object
    // goes once no clipboard minute is left.
    void viewClosed();

private:
    void expire();

    QStringList m_shown;
    QStringList m_copied;
    std::unique_ptr<DebounceTimer> m_timer;
    bool m_viewClosed = false;
};

} // namespace kv
