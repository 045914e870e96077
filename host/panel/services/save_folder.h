#pragma once
// The remembered export folder, as the files channel keeps it in the preferences, and the one
// way a file goes into it: under the first free name (util/file_names' uniqueFileName: "a.pdf",
// "a (1).pdf", "a (2).pdf"), at most 5,000 names looked at. The bytes go to a private temporary
// file in the folder first, which then takes the free name without replacing anything: a file
// another program makes under that name meanwhile stays, and the next free name is tried.
#include <QByteArray>
#include <QString>

#include <optional>

#include "panel/model/panel_ports.h"

namespace kv {
class Preferences;
}

namespace kv::panel {

inline constexpr QLatin1String kSaveFolderKey{"kestravon.files.folder"};
inline constexpr QLatin1String kSaveFolderModeKey{"kestravon.files.mode"};
inline constexpr int kMaxNameTries = 5000;

struct FolderWrite {
    std::optional<QString> path;  // the file written
    std::optional<QString> error; // why not, for the log (never shown as it stands)
};

// Writes `bytes` into `folder` under the first free candidate of `name` (cleaned of
// separators and leading dots first); the written file is the user's only (0600).
FolderWrite writeIntoFolder(const QString& folder, const QString& name, const QByteArray& bytes);

// The remembered folder when it still exists as a folder this user may write into.
std::optional<QString> usableSaveFolder(const Preferences& preferences);

class PanelSaveFolder : public QxSaveFolder {
public:
    explicit PanelSaveFolder(Preferences& preferences);

    bool remembered() const override;
    std::optional<QString> write(const QByteArray& bytes, const QString& fileName, QString* error) override;
    void setPanelOpen(bool open) override { m_panelOpen = open; }
    bool panelOpen() const { return m_panelOpen; }

private:
    Preferences& m_prefs;
    bool m_panelOpen = false;
};

} // namespace kv::panel
