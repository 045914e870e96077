#pragma once
// The entries of a ZIP the device made, in their order or by name; every entry is checked to
// be deflated and given the mode 0644, as every archive of the local exports is.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <zip.h>

#include <map>
#include <utility>
#include <vector>

#include "writer_checks.h"

namespace kvtest {

inline std::vector<std::pair<QString, QByteArray>> zipEntriesInOrder(const QByteArray& bytes)
{
    bool readable = false;
    std::vector<std::pair<QString, QByteArray>> out;
    for (ZipEntry& entry : zipEntries(bytes, &readable)) {
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name.toStdString();
        EXPECT_EQ(entry.mode, 0644u) << entry.name.toStdString();
        out.emplace_back(std::move(entry.name), std::move(entry.bytes));
    }
    EXPECT_TRUE(readable) << "not a readable ZIP";
    return out;
}

inline std::map<QString, QByteArray> zipEntriesByName(const QByteArray& bytes)
{
    std::map<QString, QByteArray> out;
    for (auto& [name, data] : zipEntriesInOrder(bytes))
        out[name] = data;
    return out;
}

} // namespace kvtest
