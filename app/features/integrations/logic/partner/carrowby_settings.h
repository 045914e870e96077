#pragma once
// The document-sharing settings of a dossier as its card edits them: read from the service's
// record with its defaults, and written back as the body of a save.
#include <QString>
#include <QStringList>

#include <vector>

#include "models/json_read.h"

namespace kv::partner {

// The document types a recipient may receive, in the card's order.
const QStringList& carrowbyTypes();
// The sending frequencies offered, in days.
const std::vector<int>& carrowbyFrequencies();

struct CarrowbyRule {
    QString email;
    QStringList types; // a set, in insertion order; a type the card does not know stays
};

struct CarrowbySettings {
    bool enabled = false;
    bool sendPdf = false;
    bool includeXml = true;
    bool autoSend = false;
    int days = 7;
    std::vector<CarrowbyRule> rules;
};

CarrowbySettings readCarrowby(const Json& record);
// The record a save sends: rules whose trimmed address is empty are left out.
Json carrowbyBody(const CarrowbySettings& settings);

} // namespace kv::partner
