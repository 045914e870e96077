/*
 * Cleans file names, finds free ones, and decides whether a path lies in a given folder. The name
 * functions share extensionDot(), so they agree on what counts as an extension, and work on text
 * alone. isInsideFolder() does read the disk, because links have to be followed before two paths
 * can be compared. Cleaning a name and checking the final path are separate steps that the caller
 * combines.
 */
#include "util/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kMaxExtensionChars = 16;

bool isRefusedChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F)
        return true;
    switch (u) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

// The marks that reorder text: a served "invoice\u202Efdp.exe" would show as "invoiceexe.pdf",
// so a name keeps none of them. Removed rather than replaced, so the name reads as it would
// without them.
bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The index of the dot that starts the extension, or -1 (no dot, a leading dot, a final dot).
int extensionDot(const QString& name)
{
    const int dot = int(name.lastIndexOf(u'.'));
    // ".profile" (dot at 0) and "notes." (dot at the end) have no extension; "a.tar.gz" gives 5,
    // so only ".gz" counts.
    if (dot <= 0 || dot == name.size() - 1)
        return -1;
    return dot;
}

// Drops characters from the end until the UTF-8 form fits, never splitting a surrogate pair.
QString cutToBytes(QString text, int budget)
{
    while (!text.isEmpty() && text.toUtf8().size() > budget) {
        text.chop(1);
        // A character outside the basic plane takes two units; once its low half is gone, the high
        // half left at the end must go too.
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// The absolute, cleaned path with symbolic links resolved for the part that exists.
QString resolved(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = absolute;
    QStringList rest;
    // canonicalFilePath() is empty for a path that does not exist, so this climbs to the nearest
    // existing ancestor and keeps the missing segments in order. The root is its own parent, which
    // ends the climb.
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing)
            break;
        rest.prepend(info.fileName());
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString& part : rest)
        canonical += u'/' + part;
    // With the root as the ancestor, the join above yields "//part"; cleaning folds the double
    // slash.
    return QDir::cleanPath(canonical);
}

} // namespace

QString safeFilename(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (isBidiControl(c))
            continue;
        out += isRefusedChar(c) ? u'_' : c;
    }
    // Dots and spaces are skipped together, so ". .x" becomes "x". A leading tab is already "_" by
    // now and stays.
    qsizetype lead = 0;
    while (lead < out.size() && (out.at(lead) == u'.' || out.at(lead).isSpace()))
        ++lead;
    out = out.mid(lead).trimmed();
    if (out.isEmpty())
        return u"export"_s;

    if (out.toUtf8().size() > kMaxFileNameBytes) {
        const int dot = extensionDot(out);
        QString extension;
        // An ending longer than 16 characters is treated as part of the stem and may be cut. A
        // kept extension takes at most 49 bytes (the dot and 16 units of up to 3), which leaves
        // the stem at least 151. For 300 letters and ".pdf" the stem keeps 196.
        if (dot > 0 && out.size() - dot - 1 <= kMaxExtensionChars)
            extension = out.mid(dot);
        const QString stem =
            cutToBytes(out.left(out.size() - extension.size()), kMaxFileNameBytes - int(extension.toUtf8().size()))
                .trimmed();
        out = stem.isEmpty() ? u"export"_s + extension : stem + extension;
    }
    return out;
}

QString extensionOf(const QString& name)
{
    const int dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString uniqueFileName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    if (!taken(name))
        return name;
    const int dot = extensionDot(name);
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    // Ends only when `taken` answers false, so it must do so for some n.
    for (int n = 1;; ++n) {
        const QString candidate = stem + u" ("_s + QString::number(n) + u')' + extension;
        if (!taken(candidate))
            return candidate;
    }
}

bool isInsideFolder(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString base = resolved(folder);
    const QString target = resolved(path);
    // The closing slash keeps "/a/bc" from counting as inside "/a/b"; the root already ends with
    // one.
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    return target.size() > prefix.size() && target.startsWith(prefix);
}

QString applicationFilesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Kestravon"_s;
}

std::optional<FolderLabel> folderLabel(const std::optional<QString>& path, const QString& ownFolder)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    const QString& p = *path;
    const QString own = QDir::cleanPath(ownFolder);
    const QString clean = QDir::cleanPath(p);
    // An empty own folder must be skipped: `own + '/'` would then be "/" and match every absolute
    // path.
    if (p.contains(u"/Library/Containers/"_s) || p.contains(u"/Application Support/Kestravon"_s)
        || (!ownFolder.isEmpty() && (clean == own || clean.startsWith(own + u'/'))))
        return FolderLabel{true, {}};
    const QStringList segments = p.split(u'/', Qt::SkipEmptyParts);
    return FolderLabel{false, segments.isEmpty() ? p : segments.last()};
}

} // namespace kv
