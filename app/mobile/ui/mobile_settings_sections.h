#pragma once
// The phone settings' rows beyond the lock's own: the biometric unlock in the lock's card, then
// the account's pages, push notifications, language and appearance, the legal pages, the help
// and the version. The settings page makes them in its column; what they read and remember
// while the page is open (the biometric flags, the push row's state) is kept on the page, so a
// page made again after each load shows them at once.
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/app_lock.h"
#include "util/method_channel.h"

class QVBoxLayout;
class QWidget;

namespace kv {

class FeatureRegistry;
class MobileFrame;

// Makes the page's scrolling column and keeps the sections' state on the page; `reload` reads
// the page's values again and shows them (after a language change too).
QVBoxLayout* mobileSettingsColumn(QWidget* page, MobileFrame& frame, std::function<void()> reload);

// Read with the page's other values: whether biometric unlock is on and whether the owner can be
// asked on this device. An unreadable keychain reads as off.
QCoro::Task<void> loadMobileBiometrics(AppLock lock, QWidget* page);

// The lock card's biometric row, while the lock is on: a switch where the owner can be asked,
// else the row says the device offers none.
void addMobileBiometricRow(std::vector<QWidget*>& rows, bool lockOn, QWidget* page);

void addMobileAccountSection(QVBoxLayout* column, QWidget* page);
void addMobileNotificationsSection(QVBoxLayout* column, QWidget* page);
void addMobileDisplaySection(QVBoxLayout* column, QWidget* page);
void addMobileLegalSection(QVBoxLayout* column, QWidget* page);
void addMobileHelpSection(QVBoxLayout* column, QWidget* page);

// The phone's push channel as the settings call it, found by type in the registry (none: every
// call answers not implemented).
struct MobilePushEntry {
    std::function<QCoro::Task<ChannelResult>(QString method)> call;
};

// Provides the push channel over `messenger` (none: no channel).
void provideMobilePush(FeatureRegistry& registry, ChannelMessenger* messenger);

} // namespace kv
