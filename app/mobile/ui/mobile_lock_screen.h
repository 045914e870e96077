#pragma once
// The phone layout's lock screen and PIN setup, over the lock model: the brand mark, a title,
// one line that says what holds (a wait, a wrong PIN, whose lock it is) and the keypad.
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "mobile/logic/mobile_lock.h"

class QLabel;
class QGridLayout;

namespace kv {

// The dots and the keys. Stateless: the screen that holds it says what to show.
class MobilePinPad : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(QChar)> digit;
        std::function<void()> erase;
        std::function<void()> biometric; // none: no biometric key
    };
    MobilePinPad(Actions actions, QWidget* parent = nullptr);
    void show(int entered, int length, bool error);
    int entered() const { return m_entered; }
    int length() const { return m_length; }
    bool error() const { return m_error; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_entered = 0;
    int m_length = 6;
    bool m_error = false;
};

class MobileLockScreen : public QWidget {
    Q_OBJECT
public:
    MobileLockScreen(MobileLockModel::Services services, std::optional<QString> accountName,
                     std::function<void()> unlock, QWidget* parent = nullptr);
    MobileLockModel& model() { return *m_model; }
    QLabel* line() const { return m_line; }
    MobilePinPad* pad() const { return m_pad; }

private:
    void refresh();

    std::unique_ptr<MobileLockModel> m_model;
    std::optional<QString> m_account;
    QLabel* m_line = nullptr;
    MobilePinPad* m_pad = nullptr;
    QTimer m_tick;
};

// Choose a PIN of 4, 5 or 6 digits, then type it again; `done` hears true once it is stored.
class MobilePinSetupScreen : public QWidget {
    Q_OBJECT
public:
    MobilePinSetupScreen(AppLock lock, std::function<void(bool)> done, QWidget* parent = nullptr);

private:
    void typed(QChar digit);
    void refresh();

    AppLock m_lock;
    std::function<void(bool)> m_done;
    int m_length = 6;
    QString m_first;
    QString m_entered;
    bool m_confirming = false;
    bool m_mismatch = false;
    QLabel* m_heading = nullptr;
    QLabel* m_help = nullptr;
    QWidget* m_lengths = nullptr;
    MobilePinPad* m_pad = nullptr;
};

} // namespace kv
