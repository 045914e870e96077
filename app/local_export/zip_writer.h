#pragma once
// The ZIP archives of the local exports: every entry deflated, named in UTF-8, stamped now and
// given the Unix mode 0644, in the order added. In memory for the small archives, or straight
// into a file for the full dossier, which libzip writes with ZIP64 records when an entry or
// the archive outgrows the classic format.
#include <QByteArray>
#include <QString>

#include <memory>

namespace kv {

class ZipWriter {
public:
    // Raises std::runtime_error when the archive cannot be opened.
    static ZipWriter inMemory();
    static ZipWriter intoFile(const QString& path);
    ZipWriter(ZipWriter&&) noexcept;
    ZipWriter& operator=(ZipWriter&&) noexcept;
    ~ZipWriter(); // discards an archive not finished

    // Adds one entry (a copy of the bytes) and answers the name it was given: each part of the
    // path that passes 255 bytes of UTF-8 (more than common file systems take) is shortened
    // before its extension, with "~2", "~3" ... when the shortened name is already present. A
    // name already present as given raises.
    QString add(const QString& name, const QByteArray& bytes);
    // `name` with each part of its path shortened to 255 bytes of UTF-8, keeping the extension.
    static QString fittedName(const QString& name);
    bool contains(const QString& name) const;
    // Writes the archive; in memory its bytes, for a file nothing.
    QByteArray finish();

private:
    struct State;
    explicit ZipWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace kv
