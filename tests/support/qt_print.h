#pragma once
// Qt's texts in the failure messages of the tests: a comparison of two QStrings that fails
// reads as the two texts, not as their bytes. Every test program has this through its
// precompiled header; gtest finds the functions by the argument's type.
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            *os << ", ";
        PrintTo(texts[i], os);
    }
    *os << '}';
}
