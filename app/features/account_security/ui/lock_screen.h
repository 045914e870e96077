#pragma once
// The screen in front of the whole window while the app lock is on and not yet opened: the
// PIN (digits only, checked on Enter or the button, never while typing), the system's own
// authentication of the owner when the user switched it on, and the wait after too many wrong
// PINs, counted down to the second.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/app_lock.h"
#include "util/clock.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class LockScreen : public QWidget {
    Q_OBJECT
public:
    LockScreen(AppLock lock, std::function<void()> unlock, TickerFactory tickers = qtTickers(),
               QWidget* parent = nullptr);
    ~LockScreen() override;

    QLineEdit* field() const { return m_field; }
    QPushButton* unlockButton() const { return m_unlock; }
    QPushButton* ownerButton() const { return m_owner; }
    QString errorText() const;
    bool busy() const { return m_busy; }

    // Checks the PIN in the field; ignored while a check runs or a wait holds.
    void submit();
    // Asks the system's authentication of the owner.
    void tryOwnerCheck();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> open();
    QCoro::Task<void> check(QString pin);
    QCoro::Task<void> askOwner();
    void showError(const QString& text);
    void holdUntil(const QDateTime& until);
    void countDown();
    void applyState();

    AppLock m_lock;
    std::function<void()> m_onUnlock;
    TickerFactory m_tickers;
    std::unique_ptr<Ticker> m_ticker;
    QDateTime m_blockedUntil;
    bool m_busy = false;
    bool m_ownerAsked = false;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_unlock = nullptr;
    QPushButton* m_owner = nullptr;
};

// What stands in front while the keychain does not say whether the lock is on: the window
// stays closed, the user may ask again or sign out.
class LockUnavailableScreen : public QWidget {
    Q_OBJECT
public:
    LockUnavailableScreen(std::function<void()> retry, std::function<void()> signOut, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kv
