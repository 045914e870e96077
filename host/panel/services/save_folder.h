#pragma once
// The remembered export folder, as the files channel keeps it in the preferences, and the one
// way a file goes into it: under the first free name (util/file_names' uniqueFileName: "a.pdf",
// "a (1).pdf", "a (2).pdf"), at most 5,000 names looked at. The bytes go to a private temporary
// file in the folder first, which then takes the free name without replacing anything: a file
// another program makes under that name meanwhile stays, and the next free name is tried.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "panel/model/panel_ports.h"

namespace kv {
class Preferences;
}

namespace kv::panel {

inline constexpr QLatin1String kSaveFolderKey{"kestravon.files.folder"};
inline constexpr QLatin1String kSaveFolderModeKey{"kestravon.files.mode"};
// The names of the files written into the remembered folder, oldest first, each once: what
// goes along when the user leaves the application's own folder for one of theirs.
inline constexpr QLatin1String kWrittenNamesKey{"kestravon.files.written"};
inline constexpr int kMaxNameTries = 5000;
inline constexpr int kMaxWrittenNames = 5000;

struct FolderWrite {
    std::optional<QString> path;  // the file written
    std::optional<QString> error; // why not, for the log (never shown as it stands)
};

// Writes `bytes` into `folder` under the first free candidate of `name` (cleaned of
// separators and leading dots first); the written file is the user's only (0600).
FolderWrite writeIntoFolder(const QString& folder, const QString& name, const QByteArray& bytes);

// The remembered folder when it still exists as a folder this user may write into.
std::optional<QString> usableSaveFolder(const Preferences& preferences);

// The written names, and one more at their end unless it is there already; past 5,000 the
// oldest go.
QStringList writtenNames(const Preferences& preferences);
void recordWrittenName(Preferences& preferences, const QString& name);

// Moves the files written into `from` (and those named in `extraNames`) into `to`, each under
// a free name there, replacing nothing; a file that cannot be moved (another volume) is
// copied and stays. The written names become those now in `to`. Answers how many went.
int moveWrittenFiles(Preferences& preferences, const QString& from, const QString& to,
                     const QStringList& extraNames = {});

// Drops the chosen folder and its mode; the written names stay.
void forgetSaveFolder(Preferences& preferences);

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
