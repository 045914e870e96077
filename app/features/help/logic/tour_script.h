#pragma once
// The application's own tour: 18 steps from the firm's dossier list through one dossier, each
// naming the anchor it points at, the anchor it falls back on, its texts and icon, and where
// the application must be for it (on the list, or in a dossier on a tab).
#include <QString>

#include <optional>
#include <vector>

namespace kv::tour_script {

enum class Place { anywhere, list, dossier };

struct Step {
    std::optional<QString> anchor;
    std::optional<QString> fallback;
    QString titleKey;
    QString bodyKey;
    QString icon;
    double padding = 6;
    double radius = 12;
    Place place = Place::anywhere;
    std::optional<QString> tab;         // the workspace tab to select, by id
    std::optional<QString> fallbackTab; // when this dossier's sidebar has no such tab
};

const std::vector<Step>& steps();
int length();
// The first step inside a dossier: where the automatic start in a demonstration begins and
// from which leaving the dossier pauses the tour.
constexpr int kFirstDossierStep = 3;

// The anchor of the sidebar row of the tab stored under `number`.
QString tabAnchor(int number);

} // namespace kv::tour_script
