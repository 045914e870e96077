#pragma once
// What other features place of the sales feature: the card of the drafts mandate, which the
// integrations' detail of the sibling product shows for a dossier.
#include <QString>

#include <functional>

#include "models/dossier_token.h"

class QWidget;

namespace kv {

class ApiClient;

struct DraftMandateCard {
    // A card for the dossier `dossier`, owned by `parent`; hidden until the mandate is read
    // and whenever the dossier is not linked to the sibling product.
    std::function<QWidget*(QWidget* parent, ApiClient& api, DossierToken dossier)> make;
};

} // namespace kv
