#pragma once
// A file's bytes, read and written whole, for tests that look at or damage what reached the disk.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace kvtest {

// Empty when the file cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of an open file as readLine would give them (each with its line break), read whole:
// readLine gives each line a buffer of 16 KB, which under the sanitizers costs more than the
// line's reading when a test reads a whole tree of sources.
inline QStringList fileLines(QFile& file)
{
    const QByteArray bytes = file.readAll();
    QStringList lines;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype newline = bytes.indexOf('\n', start);
        const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
        lines << QString::fromUtf8(bytes.constData() + start, end - start);
        start = end;
    }
    return lines;
}

inline void putFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace kvtest
