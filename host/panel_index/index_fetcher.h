#pragma once
// What the offline index asks of the network: one page of a dossier's index and the bytes
// of one document. Called on the main thread; each answers exactly once, on the main
// thread, later or at once. The panel's REST client implements it; tests use fakes.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "models/dossier_token.h"
#include "util/json_text.h"

namespace kv::panel_index {

class IndexFetcher {
public:
    virtual ~IndexFetcher() = default;

    // GET companies/<dossier>/panel/index?kind=<kind>&after=<after>: the answer's JSON, or
    // none on any failure (no session, an error status, no connection).
    virtual void fetchPage(const DossierToken& dossier, const QString& kind, qint64 after,
                           std::function<void(std::optional<Json>)> done) = 0;
    // The body of a service-given address, sent without the bearer token, when the answer
    // was 200; none otherwise. Reads at most `maxBytes` + 1 bytes, so a larger body is
    // seen as larger without being held whole.
    virtual void download(const QUrl& url, qint64 maxBytes, std::function<void(std::optional<QByteArray>)> done) = 0;
};

} // namespace kv::panel_index
