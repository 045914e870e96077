/*
 * Switches opening at login on and off by writing or removing one desktop entry file, and reads
 * the state back from that file. There is no copy of the state in memory, so a change made by
 * another program shows at the next enabled call. set reports failures only to the log; a caller
 * that needs the outcome asks enabled afterwards.
 */
#include "panel/services/xdg_login_item.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace kv::panel {

namespace {

Q_LOGGING_CATEGORY(lcLoginItem, "kv.host.panel")

QString userAutostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory specification: a relative value is to be ignored.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + u"/.config"_s;
    return config + u"/autostart"_s;
}

// An Exec value: the path quoted, with the characters the desktop entry specification escapes.
QString quotedExec(const QString& program)
{
    // Two layers of escaping, worked through: the path /opt/50%/a$b becomes /opt/50%%/a\$b in the
    // loop, is then put in quotes, and ends as "/opt/50%%/a\\$b". The percent sign is doubled
    // because a single one starts a field code in Exec. A backslash in the path ends up as four.
    QString escaped;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        if (c == u'%')
            escaped += u'%';
        escaped += c;
    }
    QString value = u'"' + escaped + u'"';
    // The Exec key is itself a string value: its backslashes are escaped once more.
    return value.replace(u"\\"_s, u"\\\\"_s);
}

} // namespace

XdgLoginItem::XdgLoginItem(QString program, QString autostartFolder)
    : m_program(std::move(program)),
      m_folder(autostartFolder.isEmpty() ? userAutostartFolder() : std::move(autostartFolder))
{}

QString XdgLoginItem::entryPath() const { return m_folder + u"/kestravon.desktop"_s; }

QByteArray XdgLoginItem::entryText(const QString& program)
{
    QString text = u"[Desktop Entry]\n"_s
                   u"Type=Application\n"_s
                   u"Name=Kestravon\n"_s
                   u"Exec="_s
                   + quotedExec(program)
                   + u"\n"_s
                     u"Icon=kestravon\n"_s
                     u"Terminal=false\n"_s
                     u"X-GNOME-Autostart-enabled=true\n"_s;
    return text.toUtf8();
}

void XdgLoginItem::set(bool on)
{
    if (!on) {
        // Switching off what is already off is no failure, so a missing entry passes silently.
        if (QFile::exists(entryPath()) && !QFile::remove(entryPath()))
            qCWarning(lcLoginItem).noquote()
                << u"QX panneau : ouverture au démarrage indisponible (%1)"_s.arg(u"removal refused"_s);
        return;
    }
    // A folder that could not be made shows up as the failure to open the file below.
    QDir().mkpath(m_folder);
    // QSaveFile replaces the entry only on commit, so an old one survives a failed write. The
    // whole text is new, which also drops a Hidden=true set elsewhere.
    QSaveFile file(entryPath());
    const QByteArray text = entryText(m_program);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        qCWarning(lcLoginItem).noquote() << u"QX panneau : ouverture au démarrage indisponible (%1)"_s.arg(
            file.errorString());
}

bool XdgLoginItem::enabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A desktop entry is small; a larger file is none of ours.
    const QByteArray text = file.read(64 * 1024);
    // Keys count only inside the [Desktop Entry] group; the same key in an action's group says
    // nothing about autostart. Spaces around the equals sign are accepted, so "Hidden = true"
    // matches, while a longer key such as "HiddenX=true" does not.
    bool inEntry = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith("Hidden") && line.mid(6).trimmed().startsWith('=')
                 && line.mid(line.indexOf('=') + 1).trimmed() == "true")
            return false;
    }
    // No Hidden=true was found, so the entry's presence alone means on.
    return true;
}

} // namespace kv::panel
