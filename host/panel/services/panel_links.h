#pragma once
// The kestravon://open links with which the quick panel asks the application to open
// something, and the path segments of the panel's requests. A dossier token comes from the
// service: it is one path segment of a link or a request and one query value, percent-encoded,
// so that a "/", "?", "#" or "&" in it never changes what the link or the request names. An
// empty token, or one of dots only, gives no link and no segment.
#include <QString>
#include <QUrl>

#include <optional>

#include "panel/model/panel_ports.h"

namespace kv::panel {

// A name or value of a link's query, percent-encoded (a blank as "%20"), as the panel's links and
// its requests to the service write them.
QString percentEncoded(const QString& value);

namespace panel_link {

// kestravon://open/company/<token>[?tab=<tab>][&q=<number>]: "tab" when a tab is given (an
// empty one too), "q" when a number is given and not empty.
std::optional<QUrl> dossier(const QString& token, const std::optional<QString>& tab,
                            const std::optional<QString>& number);
// kestravon://open?qx_open=messenger&company=<token>
std::optional<QUrl> conversation(const QString& token);
QUrl newDossier();
QUrl prospect();
QUrl inbox();
QUrl home();

} // namespace panel_link

} // namespace kv::panel
