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

    ~State()
    {
        if (archive)
            zip_discard(archive);
        if (buffer)
            zip_source_free(buffer);
    }
};

ZipWriter::ZipWriter(std::unique_ptr<State> state) : m_state(std::move(state)) {}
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

void ZipWriter::add(const QString& name, const QByteArray& bytes)
{
    // libzip reads the data only when the archive is written: the source owns a copy.
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    void* copy = std::malloc(size ? size : 1);
    if (!copy)
        throw std::bad_alloc();
    if (size)
        std::memcpy(copy, bytes.constData(), size);
    zip_source_t* entry = zip_source_buffer(m_state->archive, copy, size, 1);
    if (!entry) {
        std::free(copy);
        throw std::runtime_error("zip entry");
    }
    const zip_int64_t index = zip_file_add(m_state->archive, name.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(entry);
        throw std::runtime_error("zip entry " + name.toStdString());
    }
    ++m_state->entries;
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(m_state->archive, at, ZIP_CM_DEFLATE, 0);
    zip_file_set_mtime(m_state->archive, at, std::time(nullptr), 0);
    zip_file_set_external_attributes(m_state->archive, at, 0, ZIP_OPSYS_UNIX, (0100644u) << 16);
}

QByteArray ZipWriter::finish()
{
    if (m_state->entries == 0) {
        // libzip writes no archive without entries; an empty one is its end record alone.
        QByteArray empty("PK\x05\x06", 4);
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
    if (zip_close(archive) < 0)
        throw std::runtime_error(std::string("zip write: ") + zip_strerror(archive));
    m_state->archive = nullptr;
    QByteArray out;
    zip_source_t* buffer = m_state->buffer;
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
