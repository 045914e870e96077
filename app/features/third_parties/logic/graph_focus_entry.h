#pragma once
// The relationship graph of a dossier, opened as a page of its own focused on one node: the
// documents open it on a document, a party's sheet on its party. The graph feature provides it
// in the registry; until it does, callers find none and show their stand-in.
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace kv {

class ApiClient;
struct DossierScope;

struct GraphFocusEntry {
    // Pushes the graph of the dossier `scope` works in, focused on `focus` ("document:12",
    // "third_party:4"), over `context`'s window; times and the sheets it opens follow the
    // scope's session and dock (none: signed out). Completes when the page is closed.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, const DossierScope& scope, QString focus)> open;
};

} // namespace kv
