#pragma once
// The seven sections of the dossier's settings, in their order. The last three are the cards
// other features register in the settings tab, found by the place they register at.
#include <QString>

#include <array>

namespace kv {

struct SettingsSection {
    QString icon;
    QString labelKey;
    QString viewName;   // what a section nobody fills is named by on its placeholder
    int ordersFrom = 0; // registered cards whose place lies in [from, to)
    int ordersTo = 0;
};

// Where the cards of other features register in the settings tab.
namespace settings_places {
inline constexpr int sends = 400;
inline constexpr int mailbox = 500;
inline constexpr int offline = 900;
} // namespace settings_places

const std::array<SettingsSection, 7>& settingsSections();

} // namespace kv
