#pragma once
// The rules of a dossier's integrations catalogue that need no painting: which integrations a
// filter keeps, how many columns the grid takes and how high its rows are, what a card offers
// for the state of its integration, its badge, its logo and its summary line.
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/integration.h"
#include "util/hue.h"
#include "util/tone.h"

namespace kv::integrations {

// The categories the catalogue knows, in the order their chips stand.
const QStringList& knownCategories();

enum class Availability { all, available, coming };

struct CatalogueFilter {
    std::optional<QString> category; // none: every category
    Availability availability = Availability::all;
    QString search;
};

// The integrations the filter keeps, in the service's order.
std::vector<Integration> filtered(const std::vector<Integration>& all, const CatalogueFilter& filter);
// The known categories that at least one integration of the whole list carries, in chip order.
QStringList chipCategories(const std::vector<Integration>& all);
// Choosing a chip: the category already chosen clears the filter.
std::optional<QString> toggledCategory(const std::optional<QString>& current, const QString& chosen);

// ---- grid -------------------------------------------------------------------------------------
constexpr int kGridGap = 14;
constexpr int kBaseRowHeight = 304;
constexpr int kMaxDescriptionLines = 5;

int gridColumns(double width);
// The width a card's description is fitted to, with `cardSpacing` the density's card spacing.
double cardTextWidth(double width, int columns, double cardSpacing);
// One height for every row: grows by at most two lines when a description needs four or five.
int gridRowHeight(int largestLineCount, double lineHeight);

// ---- cards --------------------------------------------------------------------------------------
bool isClientAccount(const Integration& integration);
bool isConnected(const Integration& integration);

struct StatusBadgeRule {
    enum class Colour { violet, success, warning, muted };
    Colour colour;
    QString labelKey;
    QString icon;
};
StatusBadgeRule statusBadgeOf(const Integration& integration);

// The text of `prefix` + `word` in the interface language; the service's own word when the
// catalogues hold none (a category, capability or status added on the service first).
QString wordText(const QString& prefix, const QString& word);

QString categoryIcon(const QString& category);
QString capabilityIcon(const QString& capability);

// The controls of a card, in the order they stand.
enum class CardControl { connectClient, activate, sync, open, configure, deactivate, disconnectClient, notifyMe };
struct CardControlRule {
    CardControl control;
    bool primary = false;     // a filled button (else outlined; the two disconnects are text buttons)
    bool enabledWhileBusy = false;
};
std::vector<CardControlRule> cardControls(const Integration& integration, bool interested);

// The counts of a synchronisation summary joined, else its message; none without a summary.
std::optional<QString> summaryText(const std::optional<IntegrationSyncSummary>& summary);

// ---- logos ------------------------------------------------------------------------------------
// The logos the application draws itself, by name: the known integrations' monograms, two
// letters on their hue, drawn as the other integrations' initials are.
struct AssetMonogram {
    QString letters;
    Hue hue;
};
std::optional<AssetMonogram> assetMonogram(const QString& name);
// The asset logo of an integration: by its slug, else by the last piece of its logo address.
std::optional<QString> assetLogoName(const QString& slug, const std::optional<QString>& logoUrl);
// FNV-1a over the slug's UTF-16 units: one slug always gets the same colour.
std::uint32_t slugHash(const QString& slug);
// One of the six logo colours: a fixed tone or a hue.
struct LogoColour {
    std::optional<Tone> tone;
    std::optional<Hue> hue;
    bool operator==(const LogoColour&) const = default;
};
LogoColour logoColour(const QString& slug);

} // namespace kv::integrations
