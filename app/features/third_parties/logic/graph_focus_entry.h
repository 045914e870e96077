#pragma once
// The relationship graph of a dossier, opened as a page of its own focused on one node: the
// documents open it on a document, a party's sheet on its party. The graph feature provides it
// in the registry; until it does, callers find none and show their stand-in.
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "models/company.h"

class QWidget;

namespace kv {

class ApiClient;
class Session;

struct GraphFocusEntry {
    // Pushes the graph of `company` focused on `focus` ("document:12", "third_party:4") over
    // `context`'s window; times and the sheets it opens follow `session` (none: signed out).
    // Completes when the page is closed.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, Session* session, Company company, QString focus)>
        open;
};

} // namespace kv
