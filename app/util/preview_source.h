#pragma once
// Where a document preview gets the bytes of a document known by its address: fetched afresh
// (the offline layer keeps a copy under the document's address), or the copy kept from an
// earlier fetch. The service client's history group answers both; the preview only asks.
#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kv {

class PreviewSource {
public:
    virtual ~PreviewSource() = default;
    // Fetches `fetchUrl`, kept under the key of `previewUrl`; none for an empty answer, on any
    // failure or where nothing can be kept. Never throws.
    virtual QCoro::Task<std::optional<QByteArray>> previewBytes(QString previewUrl, QString fetchUrl) = 0;
    // The copy kept for `previewUrl`; none when nothing (or nothing but an empty file) is kept.
    virtual QCoro::Task<std::optional<QByteArray>> localPreviewBytes(QString previewUrl) = 0;
};

} // namespace kv
