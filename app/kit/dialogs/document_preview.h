#pragma once
// The one PDF preview of the application: a large panel over the current window with a
// title, a subtitle, an action that opens the document outside and a copy kept for offline
// use. Documents, entries, bank statements, the cloud archive and the duplicate comparison
// all open it through these two calls; each completes when the panel closes.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kv {

class PreviewSource;

// How to obtain the address to fetch, asked only while the service is reachable.
using PreviewUrlResolver = std::function<QCoro::Task<QString>()>;

// A document known by its address, fetched from `source` (or its kept copy).
QCoro::Task<void> showDocumentPreview(QWidget* context, PreviewSource& source, QString title, QString url,
                                      PreviewUrlResolver resolveUrl = {}, std::optional<QString> subtitle = {});
// A document already in memory.
QCoro::Task<void> showDocumentPreviewBytes(QWidget* context, QByteArray bytes, QString fileName, QString title,
                                           std::optional<QString> subtitle = {});

} // namespace kv
