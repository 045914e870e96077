#include "panel/services/panel_links.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

QString percentEncoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

namespace {

// Strict mode corrects nothing, so malformed text gives an invalid URL, which the callers test
// for.
QUrl strict(const QString& text) { return QUrl(text, QUrl::StrictMode); }

} // namespace

namespace panel_link {

std::optional<QUrl> dossier(const QString& token, const std::optional<QString>& tab,
                            const std::optional<QString>& number)
{
    const auto segment = qxPanelSegment(token);
    if (!segment)
        return std::nullopt;
    // Collected first so that the separators come out right: tab "vat" and number "7/24" give
    // "?tab=vat&q=7%2F24", the number alone "?q=7%2F24".
    QStringList items;
    if (tab)
        items << u"tab="_s + percentEncoded(*tab);
    if (number && !number->isEmpty())
        items << u"q="_s + percentEncoded(*number);
    QString text = u"kestravon://open/company/"_s + *segment;
    if (!items.isEmpty())
        text += u'?' + items.join(u'&');
    const QUrl link = strict(text);
    if (!link.isValid())
        return std::nullopt;
    return link;
}

std::optional<QUrl> conversation(const QString& token)
{
    const auto segment = qxPanelSegment(token);
    if (!segment)
        return std::nullopt;
    const QUrl link = strict(u"kestravon://open?qx_open=messenger&company="_s + *segment);
    if (!link.isValid())
        return std::nullopt;
    return link;
}

QUrl newDossier() { return QUrl(u"kestravon://open/new-dossier"_s); }

QUrl prospect() { return QUrl(u"kestravon://open/prospect"_s); }

QUrl inbox() { return QUrl(u"kestravon://open/messenger"_s); }

QUrl home() { return QUrl(u"kestravon://open/home"_s); }

} // namespace panel_link

} // namespace kv::panel
