#pragma once
// The files waiting to go with the next message, and the one door they come in by: the type,
// size and count rules of an outgoing message. Admissions run one after the other, so a drop
// that arrives while picked files are still being read adds to them instead of replacing them.
// A send takes away exactly the files it sent: files added meanwhile stay for the next one.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <vector>

#include "util/async_queue.h"
#include "util/picked_file.h"

namespace kv::messenger {

constexpr qint64 kMaxFileBytes = 26'214'400; // 25 MiB; a file of exactly this size goes
constexpr int kMaxFiles = 10;
// The phone's photo picker hands over this many pictures at most, the first ones chosen.
constexpr int kMaxPhotosPicked = 10;

// The text after the last "." of the name, in lower case; empty without a ".".
QString extensionOf(const QString& name);
// The icon a file is shown by, after its extension: a PDF, a table, a text, an archive, a
// picture, or any file.
QString fileIconOf(const QString& name);
// The part of a path after its last "/".
QString nameOfPath(const QString& path);
bool acceptedExtension(const QString& extension);
bool previewedExtension(const QString& extension);
// jpg, jpeg, png, gif, webp, heic, heif, pdf, zip, xls, xlsx, csv, doc, docx, txt
const QStringList& acceptedExtensions();
// The pictures among them: jpg, jpeg, png, gif, webp, heic, heif.
const QStringList& pictureExtensions();

struct PendingFile {
    PickedFile file;
    std::uint64_t serial = 0; // tells two files of the same name apart
    bool operator==(const PendingFile& o) const { return serial == o.serial; }
};

// Why a file stayed out: the catalogue key and the file's name.
struct Refusal {
    QString key;
    QString name;
    bool operator==(const Refusal&) const = default;
};

struct AdmissionReport {
    std::vector<Refusal> refusals; // per file, in order
    bool full = false;             // "10 files at most" was met: later files were not looked at
    int added = 0;
};

// What admitting one file learnt from the disk: its size, its content when it gets a preview,
// or why it cannot be sent. Reads only regular files: a folder, a pipe or a device is refused
// before anything is opened, so nothing can block.
struct Inspection {
    qint64 size = 0;
    std::optional<QByteArray> preview;
    QString refusalKey; // empty: admitted so far
};
Inspection inspectFile(const PickedFile& file);

class MessengerAttachments : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::vector<PendingFile>& pending() const { return m_pending; }
    // File name to picture bytes of pending pictures; a later picture of the same name wins.
    const QHash<QString, QByteArray>& previews() const { return m_previews; }

    // Waits for earlier admissions, then checks each file in order.
    QCoro::Task<AdmissionReport> admit(std::vector<PickedFile> files);
    void remove(std::uint64_t serial);
    // After a successful send: the files sent leave, their previews are forgotten.
    void sent(const std::vector<PendingFile>& files);
    void clear();

Q_SIGNALS:
    void changed();

private:
    std::vector<PendingFile> m_pending;
    QHash<QString, QByteArray> m_previews;
    std::uint64_t m_nextSerial = 1;
    AsyncQueue m_queue;
};

} // namespace kv::messenger
