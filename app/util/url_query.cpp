/*
 * Encodes single query components and decodes whole query texts into a map.
 */
#include "util/url_query.h"

#include <QStringList>
#include <QUrl>

namespace kv {

namespace {

QString decodeQueryComponent(QString text)
{
    // Blanks come back before percent-decoding, so an encoded plus survives: "a%2Bb+c" gives "a+b
    // c".
    text.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

QString encodeQueryComponent(const QString& text)
{
    QByteArray bytes = QUrl::toPercentEncoding(text);
    bytes.replace("%20", "+");
    return QString::fromLatin1(bytes);
}

QMap<QString, QString> decodeQuery(const QString& text)
{
    QMap<QString, QString> items;
    // Splitting comes before decoding, so an encoded "&" or "=" stays inside its value; "a=b=c"
    // splits at the first "=" only.
    for (const QString& item : text.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            items.insert(decodeQueryComponent(item), QString());
        else
            items.insert(decodeQueryComponent(item.left(eq)), decodeQueryComponent(item.mid(eq + 1)));
    }
    return items;
}

} // namespace kv
