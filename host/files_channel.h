#pragma once
// The host's side of the files channel on Linux: save and open dialogs, the remembered save
// folder (a path kept in the preferences, "lost" when it is gone), writes into it under unique
// names, atomic writes anywhere the application asks, and showing files in the file manager.
//
// Names that arrive here are cleaned again and every path written into the remembered folder is
// checked to stay inside it: the application's names may come from the service.
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "panel/services/save_folder.h"
#include "util/method_channel.h"

namespace kv {
class FileDialogs;
class Preferences;
} // namespace kv

namespace kv::host {

// What the desktop does for the host; tests put recorders in place of these.
struct HostDesktop {
    std::function<bool(const QString&)> openFile;   // default application of a file
    std::function<bool(const QString&)> reveal;     // the file shown in the file manager
    std::function<bool(const QString&)> openFolder; // a folder opened in the file manager

    static HostDesktop system();
};

class FilesChannelHost : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1String kFolderKey = panel::kSaveFolderKey;
    static constexpr QLatin1String kModeKey = panel::kSaveFolderModeKey;

    FilesChannelHost(Preferences& preferences, std::unique_ptr<FileDialogs> dialogs, HostDesktop desktop,
                     QObject* parent = nullptr);
    ~FilesChannelHost() override;

    // Serves the files channel of `messenger` for as long as this object lives.
    void attach(ChannelMessenger* messenger);
    QCoro::Task<ChannelResult> handle(MethodCall call);

    // The application's own folder ("container" mode) and the folder proposed for a first choice.
    void setContainerFolder(QString folder) { m_containerFolder = std::move(folder); }
    void setDocumentsFolder(QString folder) { m_documentsFolder = std::move(folder); }

    // The folder remembered, usable or not.
    std::optional<QString> rememberedFolder() const;
    // The remembered folder when it still exists as a folder this user may write into.
    std::optional<QString> usableFolder() const;

private:
    QCoro::Task<ChannelResult> saveDialog(QVariantMap arguments);
    ChannelResult writeToSavedFolder(const QVariantMap& arguments);
    ChannelResult writeFile(const QVariantMap& arguments);
    QCoro::Task<ChannelResult> chooseSaveFolder(QVariantMap arguments);
    ChannelResult syncFolderState() const;
    ChannelResult useContainerFolder();
    QCoro::Task<ChannelResult> openDialog(QVariantMap arguments);
    void remember(const QString& folder, const QString& mode);

    Preferences& m_prefs;
    std::unique_ptr<FileDialogs> m_dialogs;
    HostDesktop m_desktop;
    QString m_containerFolder;
    QString m_documentsFolder;
    std::optional<MethodChannel> m_channel;
};

// Whether a file may be opened with its default application: not one that would run (an
// executable, a script, a desktop entry).
bool isSafeToOpen(const QString& path);

// Writes `bytes` at `path` through a temporary file renamed over it, creating missing folders;
// the failure's text, or nothing on success.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes);

} // namespace kv::host
