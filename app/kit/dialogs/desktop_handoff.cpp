/*
 * Hands links, files and text over to the desktop. Paths to be opened or shown are checked on the
 * disk, and addresses by their link kind, before anything is passed on. Showing a file goes over
 * D-Bus and falls back to opening its folder, at once when no session bus is connected, or later
 * from the reply's callback.
 */
#include "kit/dialogs/desktop_handoff.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

#include "util/link_rules.h"

using namespace Qt::StringLiterals;

namespace kv {

bool openFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool revealInFileManager(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QString folder = info.absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return openFolder(folder);
    QDBusMessage message =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    // ShowItems takes file URIs rather than paths, followed by a startup id.
    message << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Asked without waiting: the window must not freeze on a slow file manager.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), qApp);
    // The folder is captured by value because the function has returned by the time the reply
    // arrives. The watcher deletes itself after it.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher* w) {
        if (w->isError())
            openFolder(folder);
        w->deleteLater();
    });
    // true means that the request went out, not that the file was shown.
    return true;
}

DesktopHandoff::DesktopHandoff(std::unique_ptr<FileDialogs> dialogs) : m_dialogs(std::move(dialogs))
{
    // From here on m_dialogs is set, which pickFiles() relies on.
    if (!m_dialogs)
        m_dialogs = std::make_unique<QtFileDialogs>();
}

DesktopHandoff::~DesktopHandoff() = default;

bool DesktopHandoff::openUrl(const QUrl& url)
{
    // Checked again here: nothing but web and mail addresses reaches the desktop.
    const LinkKind kind = classifyLink(url);
    if (kind != LinkKind::web && kind != LinkKind::mail)
        return false;
    return QDesktopServices::openUrl(url);
}

void DesktopHandoff::copyToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool DesktopHandoff::openLocalFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile() is false for a folder, so folders are refused here and go through openFolder().
    if (!info.isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

QCoro::Task<std::optional<QStringList>> DesktopHandoff::pickFiles(QString title, QStringList extensions, bool multiple,
                                                                  QString startFolder)
{
    const std::optional<QStringList> picked = co_await m_dialogs->openFiles(title, extensions, multiple, startFolder);
    co_return picked;
}

} // namespace kv
