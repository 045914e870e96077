#pragma once
// The desktop side of links and files on Linux: addresses and files go to the desktop's default
// applications through Qt's desktop services (never through a command line), a file is shown in
// the file manager over its D-Bus interface, and files are picked with the desktop's dialog.
#include <memory>

#include "kit/dialogs/file_dialogs.h"
#include "util/file_saver.h"

namespace kv {

// Asks the file manager (org.freedesktop.FileManager1) to show the file selected; when it cannot,
// opens the file's folder instead. false when the file does not exist.
bool revealInFileManager(const QString& path);
// Opens a folder in the file manager; false when it is no folder or could not be opened.
bool openFolder(const QString& folder);

class DesktopHandoff : public SystemHandoff {
public:
    // `dialogs` picks files when the host has no open dialog (Qt's own when none is given).
    explicit DesktopHandoff(std::unique_ptr<FileDialogs> dialogs = {});
    ~DesktopHandoff() override;

    bool openUrl(const QUrl& url) override;
    void copyToClipboard(const QString& text) override;
    bool openLocalFile(const QString& path) override;
    bool revealLocalFile(const QString& path) override { return revealInFileManager(path); }
    QCoro::Task<std::optional<QStringList>> pickFiles(QString title, QStringList extensions, bool multiple,
                                                      QString startFolder) override;

private:
    std::unique_ptr<FileDialogs> m_dialogs;
};

} // namespace kv
