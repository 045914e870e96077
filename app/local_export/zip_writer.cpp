/*
 * Builds a ZIP archive through libzip, either in a memory buffer or directly at a path. One of the
 * two opening functions creates the shared State, add() queues entries under names that may be
 * shortened, and finish() has libzip compress and write them. State owns the libzip handles, and
 * its destructor discards an archive that was not finished. finish() ends the archive, so no add()
 * may follow it.
 */
#include "local_export/zip_writer.h"

#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace kv {

struct ZipWriter::State {
    zip_source_t* buffer = nullptr; // in memory only; kept after the archive closes
    zip_t* archive = nullptr;
    QString path; // into a file only
    int entries = 0;

    // A null handle was never opened or has already been released, so this suits a failed opening,
    // a writer dropped half way and a finished one alike.
    ~State()
    {
        if (archive)
            zip_discard(archive);
        if (buffer)
            zip_source_free(buffer);
    }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// Defaulted here and not in the header because destroying the unique_ptr needs the complete State.
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter& ZipWriter::operator=(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

ZipWriter ZipWriter::inMemory()
{
    auto state = std::make_unique<State>();
    zip_error_t error;
    zip_error_init(&error);
    state->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!state->buffer)
        throw std::runtime_error("zip buffer");
    // Kept past zip_close so that its bytes can be read back.
    zip_source_keep(state->buffer);
    // The archive takes over one reference to the buffer; the one added by the keep above stays
    // with State, which frees it.
    state->archive = zip_open_from_source(state->buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!state->archive)
        throw std::runtime_error("zip open");
    return ZipWriter(std::move(state));
}

ZipWriter ZipWriter::intoFile(const QString& path)
{
    auto state = std::make_unique<State>();
    int code = 0;
    state->path = path;
    state->archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!state->archive)
        throw std::runtime_error("zip open " + std::to_string(code));
    return ZipWriter(std::move(state));
}

bool ZipWriter::contains(const QString& name) const
{
    return zip_name_locate(m_state->archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0;
}

namespace {

constexpr qsizetype kLongestEntryPart = 255;
// An extension longer than this is part of the name, not kept whole.
constexpr qsizetype kLongestKeptExtension = 16;

qsizetype utf8Size(QStringView text) { return text.toUtf8().size(); }

// The longest start of `text` within `bytes` of UTF-8, never half of a surrogate pair.
QString cutToUtf8(const QString& text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    // Whole characters are taken until the next would not fit: "éé" within 3 bytes gives "é", as
    // each takes 2.
    while (end < text.size()) {
        const qsizetype step = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype size = utf8Size(QStringView(text).mid(end, step));
        if (used + size > bytes)
            break;
        used += size;
        end += step;
    }
    return text.left(end);
}

// One part cut to `bytes` with `suffix` ("~2") before its kept extension.
QString fittedPart(const QString& part, qsizetype bytes, const QString& suffix = {})
{
    // A suffix forces the name to be rebuilt even when the part already fits.
    if (suffix.isEmpty() && utf8Size(part) <= bytes)
        return part;
    const qsizetype dot = part.lastIndexOf(u'.');
    // The extension includes its dot. A dot in first place starts none, so ".profile" is all stem.
    const QString extension = dot > 0 && part.size() - dot - 1 <= kLongestKeptExtension ? part.mid(dot) : QString();
    const QString stem = part.left(part.size() - extension.size());
    // 300 ASCII letters and ".pdf", cut to 255 bytes with "~2", keep 255 - 4 - 2 = 249 letters.
    return cutToUtf8(stem, bytes - utf8Size(extension) - utf8Size(suffix)) + suffix + extension;
}

} // namespace

QString ZipWriter::fittedName(const QString& name)
{
    // The limit applies to each part between slashes, so the whole path may be longer.
    QStringList parts = name.split(u'/');
    for (QString& part : parts)
        part = fittedPart(part, kLongestEntryPart);
    return parts.join(u'/');
}

QString ZipWriter::add(const QString& wanted, const QByteArray& bytes)
{
    QString name = fittedName(wanted);
    // A name that needed no shortening skips the numbering; if it is already present, zip_file_add
    // refuses it below, as no overwrite flag is passed.
    if (name != wanted && contains(name)) {
        // Two long names that begin alike: the second keeps a number of its own.
        const qsizetype slash = name.lastIndexOf(u'/');
        const QString folder = name.left(slash + 1);
        const QString last = wanted.mid(wanted.lastIndexOf(u'/') + 1);
        // Each try starts again from the wanted last part, so the numbers replace one another
        // ("~2", then "~3") and do not pile up.
        for (int n = 2; contains(name); ++n)
            name = folder + fittedPart(last, kLongestEntryPart, u'~' + QString::number(n));
    }
    // libzip reads the data only when the archive is written: the source owns a copy.
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    // malloc(0) may answer null, which would pass for exhausted memory, so an empty entry asks for
    // one byte.
    void* copy = std::malloc(size ? size : 1);
    if (!copy)
        throw std::bad_alloc();
    if (size)
        std::memcpy(copy, bytes.constData(), size);
    // The final 1 lets libzip free the copy along with the source. Until the source exists, the
    // copy is still ours to free.
    zip_source_t* entry = zip_source_buffer(m_state->archive, copy, size, 1);
    if (!entry) {
        std::free(copy);
        throw std::runtime_error("zip entry");
    }
    // On success the archive owns the source; it must be freed here only when the call fails.
    const zip_int64_t index = zip_file_add(m_state->archive, name.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(entry);
        throw std::runtime_error("zip entry " + name.toStdString());
    }
    ++m_state->entries;
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(m_state->archive, at, ZIP_CM_DEFLATE, 0);
    zip_file_set_mtime(m_state->archive, at, std::time(nullptr), 0);
    // The Unix mode sits in the upper 16 bits of the attributes; 0100000 marks a regular file.
    zip_file_set_external_attributes(m_state->archive, at, 0, ZIP_OPSYS_UNIX, (0100644u) << 16);
    return name;
}

QByteArray ZipWriter::finish()
{
    if (m_state->entries == 0) {
        // libzip writes no archive without entries; an empty one is its end record alone.
        QByteArray empty("PK\x05\x06", 4);
        // The signature's 4 bytes and 18 zeros make the 22-byte end record, with no entries and no
        // comment.
        empty.append(18, '\0');
        zip_discard(m_state->archive);
        m_state->archive = nullptr;
        if (m_state->path.isEmpty())
            return empty;
        QFile file(m_state->path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(empty) != empty.size())
            throw std::runtime_error("zip write");
        return {};
    }
    zip_t* archive = m_state->archive;
    // A failed zip_close leaves the archive open, so the pointer is cleared only after success and
    // the destructor can still discard it.
    if (zip_close(archive) < 0)
        throw std::runtime_error(std::string("zip write: ") + zip_strerror(archive));
    m_state->archive = nullptr;
    QByteArray out;
    zip_source_t* buffer = m_state->buffer;
    // Without a buffer the archive went into a file, and empty bytes are the normal answer.
    if (!buffer)
        return out;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer, &stat) < 0 || zip_source_open(buffer) < 0)
        throw std::runtime_error("zip read");
    out.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t read = zip_source_read(buffer, out.data(), stat.size);
    zip_source_close(buffer);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        throw std::runtime_error("zip read");
    return out;
}

} // namespace kv
