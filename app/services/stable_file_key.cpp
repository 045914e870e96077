/*
 * Splits the query into items paired with their names, leaves two of them out, sorts the rest and
 * joins scheme, host, path and items again in percent-encoded form.
 */
#include "services/stable_file_key.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace kv {

using namespace Qt::StringLiterals;

QString stableFileKey(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return address;

    QList<std::pair<QString, QString>> items;
    const QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty()) {
        for (const QString& item : query.split(u'&', Qt::SkipEmptyParts)) {
            const qsizetype eq = item.indexOf(u'=');
            const QString name = eq < 0 ? item : item.left(eq);
            // Decoded for the comparison only, so a name written as "%73ignature" is dropped too;
            // the item itself stays encoded in the key.
            const QString decodedName = QUrl::fromPercentEncoding(name.toUtf8());
            if (decodedName == u"signature"_s || decodedName == u"expires"_s)
                continue;
            items.append({name, item});
        }
    }
    // A stable sort keeps the order of items with the same name: "b=2&a=1&a=0" becomes
    // "a=1&a=0&b=2".
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    QString key = url.scheme() + u"://"_s + url.host(QUrl::FullyEncoded) + url.path(QUrl::FullyEncoded);
    if (!items.isEmpty()) {
        QStringList parts;
        for (const auto& item : items)
            parts << item.second;
        key += u'?' + parts.join(u'&');
    }
    return key;
}

} // namespace kv
