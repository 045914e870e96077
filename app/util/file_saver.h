#pragma once
// Every file the application hands to the user, and every address or file it hands to the
// system, goes through here.
//
// Saving asks the host program over the files channel: its save dialog, or, with the
// always-save switch on, the folder it remembers. The host owns the remembered folder; this side
// keeps the last path it learnt and the switch. Methods the host does not offer fall back to the
// system (opening, revealing, picking files) or count as no answer.
//
// What leaves the application is kept narrow: names from the service are cleaned and the final
// path must stay in its folder; only web and mail addresses reach the system; the system opens
// only files this application wrote in this run; preview copies go to a private folder.
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "util/method_channel.h"
#include "util/picked_file.h"
#include "util/notifier.h"

namespace kv {

class Preferences;

// The outcome of one save: the saved file's full path, or cancelled (no path).
struct SaveResult {
    std::optional<QString> path;
    bool cancelled = false;
};

// The operating system refused a file operation.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(QString osMessage, QString path);
    QString osMessage;
    QString path;
};

// The host answered with a failure, or does not offer a method that has no fallback.
class HostError : public std::runtime_error {
public:
    HostError(QString code, QString message);
    QString code;
    QString message;
};

// The text of a failed save for the failures of this layer: a file-system failure as
// "exports.error_write" with "<system message> (<path>)", a host failure as "exports.error_write"
// with its message (its code when it has none), anything else as "exports.error_generic".
QString describeSaveFailure(std::exception_ptr failure);

// What the desktop does itself: open addresses and files, show a file in the file manager, pick
// files, the clipboard. The frame installs the real one; tests install a recording fake, so no
// test ever launches a program.
class SystemHandoff {
public:
    virtual ~SystemHandoff() = default;
    // Asks the system to open the address; false when that could not even be started.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void copyToClipboard(const QString& text) = 0;
    virtual bool openLocalFile(const QString& path) = 0;
    virtual bool revealLocalFile(const QString& path) = 0;
    // The desktop's own open dialog, opened in `startFolder` (empty: the dialog's own choice);
    // nothing when cancelled.
    virtual QCoro::Task<std::optional<QStringList>> pickFiles(QString title, QStringList extensions, bool multiple,
                                                              QString startFolder) = 0;
};

class FileSaver : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1String kAlwaysDownloadsKey{"kestravon.exports.always_downloads"};
    static constexpr QLatin1String kFolderAskedKey{"kestravon.sync.folder_asked"};

    explicit FileSaver(QObject* parent = nullptr);
    ~FileSaver() override;

    // The application's one instance.
    static FileSaver& instance();

    // The files channel of the window's messenger.
    void attach(ChannelMessenger* messenger);
    void setPreferences(Preferences* preferences) { m_prefs = preferences; }
    // Not owned; must outlive its use. Without one nothing reaches the desktop.
    void setSystem(SystemHandoff* system) { m_system = system; }
    // Where preview copies go (default: a private folder of the user's runtime or cache folder).
    void setPreviewFolder(QString folder) { m_previewFolder = std::move(folder); }
    // Receives the application's own kestravon: links instead of the system.
    void setInAppLinkHandler(std::function<void(const QUrl&)> handler) { m_inAppLinks = std::move(handler); }

    // ---- saving ----
    // Writes `bytes` under the cleaned `fileName`: into the remembered folder when the switch is
    // on (asking for a folder when there is none), else where the host's save dialog says.
    // Failures are raised (FileSystemError, HostError).
    QCoro::Task<SaveResult> saveFile(QString fileName, QByteArray bytes, QString dialogTitle);

    // ---- save preferences ----
    Notifier<bool> alwaysDownloads{false};
    Notifier<std::optional<QString>> folder{std::nullopt};

    // The first call of the run reads the switch and asks the host for its folder; every call
    // answers the switch.
    QCoro::Task<bool> load();
    QCoro::Task<void> setAlwaysDownloads(bool on);
    // The host's folder picker; the chosen path, or nothing when cancelled. Failures raised.
    QCoro::Task<std::optional<QString>> chooseFolder();
    QCoro::Task<std::optional<QString>> chooseSyncFolder(bool lost);
    QCoro::Task<void> changeSyncFolder();
    // Failures ignored.
    QCoro::Task<void> revealFolder();
    // The first-run question, once per run; every failure inside ends it silently.
    QCoro::Task<void> setupSyncFolder();

    // ---- links and files ----
    // true when the system was asked to open the address (or the application took its own link);
    // false when that could not be started, the address then being on the clipboard. Refused
    // addresses (anything but web and mail) answer false and are not copied.
    bool openUrl(const QUrl& url);
    // Whether the file was opened with its default application. Never raises; files this
    // application did not write in this run are not opened.
    QCoro::Task<bool> openFile(QString path);
    // Whether the file was shown in the file manager. Never raises.
    QCoro::Task<bool> revealFile(QString path);
    // A preview copy in the private preview folder (0700, files 0600), replacing an older one of
    // the same name; its path. Failures raised.
    QCoro::Task<QString> writeTempFile(QString fileName, QByteArray bytes);
    // The host's open dialog, else the desktop's, opened in `startFolder` (empty: the host's
    // usual folder); nothing when cancelled. Host failures raised.
    QCoro::Task<std::optional<std::vector<PickedFile>>> pickFiles(QString title, QStringList extensions, bool multiple,
                                                                  QString startFolder = {});

    // Whether this application wrote the file in this run.
    bool wroteFile(const QString& path) const;
    // Removes the preview copies handed to another application (which opened them from their
    // folder, so their own preview's closing left them there); answers how many went.
    int removeHandedOutPreviews();
    // The preview folder, created private when missing; raises FileSystemError when it cannot be
    // made private.
    QString ensurePreviewFolder() const;

    // Forgets the run's state (loaded switch, first-run flag, written files).
    void resetForTests();

Q_SIGNALS:
    // A preview copy went to another application: it stays on the disk until removed above.
    void previewHandedOut();

private:
    QCoro::Task<ChannelResult> call(QString method, QVariant arguments = {}) const;
    QCoro::Task<std::optional<QString>> writeToSavedFolder(QString name, QByteArray bytes);
    QCoro::Task<QString> writeFileImpl(QString path, QByteArray bytes);
    void storeSwitch(bool on);
    void remember(const QString& path);

    MethodChannel m_channel;
    Preferences* m_prefs = nullptr;
    SystemHandoff* m_system = nullptr;
    QString m_previewFolder;
    std::function<void(const QUrl&)> m_inAppLinks;
    bool m_loaded = false;
    bool m_setupRan = false;
    QSet<QString> m_written;
    QSet<QString> m_previews;  // written by writeTempFile
    QSet<QString> m_handedOut; // of those, opened by another application
};

} // namespace kv
