/*
 * Decides which picked files may join a message and holds those that wait to be sent. Each file is
 * inspected on a worker thread, and its result is applied back in the coroutine, which alone
 * touches the pending list and the previews during an admission. Refusals are gathered in a report
 * as text keys with the file's name, and the changed signal tells views to read the list again.
 */
#include "features/messenger/logic/messenger_attachments.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <sys/stat.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kv::messenger {

// Only the last dot counts: "a.tar.GZ" gives "gz", and a name without a dot gives an empty text,
// which is not an accepted extension.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString fileIconOf(const QString& name)
{
    const QString ext = extensionOf(name);
    if (ext == u"pdf"_s)
        return u"picture_as_pdf"_s;
    if (QStringList{u"xls"_s, u"xlsx"_s, u"csv"_s}.contains(ext))
        return u"table_chart"_s;
    if (QStringList{u"doc"_s, u"docx"_s, u"txt"_s}.contains(ext))
        return u"description"_s;
    if (ext == u"zip"_s)
        return u"folder_zip"_s;
    if (QStringList{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s, u"heic"_s, u"heif"_s}.contains(ext))
        return u"image"_s;
    return u"insert_drive_file"_s;
}

// Without a slash the search gives -1, so the cut starts at 0 and the whole text is the name.
QString nameOfPath(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

const QStringList& acceptedExtensions()
{
    static const QStringList list{u"jpg"_s, u"jpeg"_s, u"png"_s,  u"gif"_s, u"webp"_s, u"heic"_s, u"heif"_s, u"pdf"_s,
                                  u"zip"_s, u"xls"_s,  u"xlsx"_s, u"csv"_s, u"doc"_s,  u"docx"_s, u"txt"_s};
    return list;
}

const QStringList& pictureExtensions()
{
    static const QStringList list{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s, u"heic"_s, u"heif"_s};
    return list;
}

bool acceptedExtension(const QString& extension) { return acceptedExtensions().contains(extension); }

// Narrower than the pictures accepted: heic and heif files can be attached but get no preview.
bool previewedExtension(const QString& extension)
{
    static const QStringList list{u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"webp"_s};
    return list.contains(extension);
}

namespace {

// The path decides when there is one; the given name serves files that exist only as bytes.
QString nameOf(const PickedFile& file) { return file.path.isEmpty() ? file.name : nameOfPath(file.path); }

} // namespace

// Runs on a worker thread, so it works on its argument alone. The checks go from cheap to costly:
// extension, kind and size, then opening and reading.
Inspection inspectFile(const PickedFile& file)
{
    Inspection out;
    const QString ext = extensionOf(nameOf(file));
    if (!acceptedExtension(ext)) {
        out.refusalKey = u"messenger.file_refused"_s;
        return out;
    }
    if (file.path.isEmpty()) {
        out.size = file.size > 0 ? file.size : file.bytes.size();
    } else {
        // stat, not open: opening a pipe waits for a writer.
        struct stat info {};
        const QByteArray native = QFile::encodeName(file.path);
        // Folders, pipes and devices are refused here; a link is followed, so one to a regular
        // file passes.
        if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            out.refusalKey = u"messenger.file_unreadable"_s;
            return out;
        }
        out.size = file.size > 0 ? file.size : static_cast<qint64>(info.st_size);
    }
    // Checked before any reading, so a file over the limit by this figure is not loaded into
    // memory.
    if (out.size > kMaxFileBytes) {
        out.refusalKey = u"messenger.file_too_big"_s;
        return out;
    }
    if (file.path.isEmpty()) {
        if (previewedExtension(ext))
            out.preview = file.bytes;
        return out;
    }
    // Opened even when no preview is wanted, so that a file without read permission is refused now
    // and not at sending.
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.refusalKey = u"messenger.file_unreadable"_s;
        return out;
    }
    if (previewedExtension(ext)) {
        QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            out.refusalKey = u"messenger.file_unreadable"_s;
            return out;
        }
        out.preview = std::move(bytes);
    }
    return out;
}

QCoro::Task<AdmissionReport> MessengerAttachments::admit(std::vector<PickedFile> files)
{
    // The object may be destroyed during any wait below; after each one this pointer is tested
    // before a member is used.
    QPointer<MessengerAttachments> self(this);
    AdmissionReport report;
    co_await m_queue.acquire();
    if (!self)
        co_return report;
    for (const PickedFile& file : files) {
        // The disk is read off the event loop: a slow or large file does not freeze the window.
        // Named, not a temporary inside the co_await: g++ 12 frees such temporaries too early.
        QFuture<Inspection> reading = QtConcurrent::run([file] { return inspectFile(file); });
        Inspection inspection = co_await reading;
        if (!self)
            co_return report;
        const QString name = nameOf(file);
        if (!inspection.refusalKey.isEmpty()) {
            report.refusals.push_back({inspection.refusalKey, name});
            continue;
        }
        // Counted after the inspection, as the list may have changed during the wait. The files
        // left over are not inspected, and a refused file takes no place.
        if (std::ssize(m_pending) >= kMaxFiles) {
            report.full = true;
            break;
        }
        PickedFile admitted = file;
        admitted.name = name;
        admitted.size = inspection.size;
        // The serial tells two entries apart even when the same file was picked twice.
        m_pending.push_back({std::move(admitted), m_nextSerial++});
        // Previews are stored by name, so a later picture of the same name replaces the earlier
        // one's.
        if (inspection.preview)
            m_previews.insert(name, *inspection.preview);
        ++report.added;
        // Sent for each file, so that views can show the first ones while the next are still being
        // read.
        Q_EMIT changed();
    }
    m_queue.release();
    co_return report;
}

void MessengerAttachments::remove(std::uint64_t serial)
{
    if (std::erase_if(m_pending, [&](const PendingFile& f) { return f.serial == serial; }) > 0)
        Q_EMIT changed();
}

void MessengerAttachments::sent(const std::vector<PendingFile>& files)
{
    // Only the files listed go; those added while the message was being sent stay for the next
    // one.
    std::erase_if(m_pending,
                  [&](const PendingFile& f) { return std::find(files.begin(), files.end(), f) != files.end(); });
    // Pictures still waiting keep their previews.
    for (auto it = m_previews.begin(); it != m_previews.end();) {
        const bool waiting = std::any_of(m_pending.begin(), m_pending.end(),
                                         [&](const PendingFile& f) { return f.file.name == it.key(); });
        // Erasing returns the next valid iterator, which is why the loop header does not advance.
        it = waiting ? std::next(it) : m_previews.erase(it);
    }
    Q_EMIT changed();
}

void MessengerAttachments::clear()
{
    m_pending.clear();
    m_previews.clear();
    Q_EMIT changed();
}

} // namespace kv::messenger
