#pragma once
// What the command palette offers and how a query narrows it, without any widget: the items in
// their fixed section order (views, actions, minimised sheets, other dossiers), the word match
// and the wrapping selection.
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kv {

enum class PaletteSection { views, actions, sheets, companies };

// "palette.section.views", "palette.section.actions", "palette.section.sheets",
// "palette.section.companies".
QString paletteSectionKey(PaletteSection section);

enum class PaletteTarget { action, sheet, company };

struct PaletteItem {
    PaletteSection section = PaletteSection::actions;
    QString label;
    std::optional<QString> subtitle;
    std::optional<QString> actionId; // views and actions: whose key caps the row shows
    PaletteTarget target = PaletteTarget::action;
    QString targetId; // the action id, the sheet id or the dossier token
    QString iconKey;  // the action id, the sheet kind, or empty for a dossier
    QString icon;     // a view's or an action's glyph (Material icon name); empty: the bolt
};

// The inputs of one build.
struct PaletteSources {
    struct Row {
        QString id;
        QString label; // translated
        QString icon;  // its glyph (empty: the bolt)
    };
    struct Sheet {
        QString id;
        QString kind;
        QString title;
        std::optional<QString> otherCompanyCode; // set when the sheet belongs to another dossier
    };
    struct Company {
        QString token;
        QString name;
        std::optional<QString> code;
        std::optional<QString> vatNumber;
    };
    QSet<QString> available;   // ids that had a handler when the palette opened
    std::vector<Row> table;    // the shortcut table, in table order
    std::vector<Row> views;    // the workspace tabs' navigation rows, in sidebar order
    std::vector<Sheet> sheets; // docked sheets, in dock order
    std::vector<Company> companies;
    std::optional<QString> currentCompanyToken;
};

// Ids never offered as actions (the palette itself, list moves, closing, ignoring).
const QStringList& paletteHiddenIds();

std::vector<PaletteItem> buildPaletteItems(const PaletteSources& sources);

// The query trimmed, lower-cased and split at runs of white space.
QStringList paletteTerms(const QString& query);
// Every term occurs in "label subtitle sectionTitle", lower-cased.
bool paletteMatches(const PaletteItem& item, const QStringList& terms, const QString& sectionTitle);
// Indexes of the items kept by `query`, in built order (an empty query keeps all).
std::vector<int> filterPalette(const std::vector<PaletteItem>& items, const QString& query,
                               const std::function<QString(PaletteSection)>& sectionTitle);

// Moves the selection by `delta`, wrapping at both ends; 0 for an empty list.
int paletteStep(int index, int count, int delta);
// The index shown: clamped to 0 .. count - 1 (0 for an empty list).
int paletteClamp(int index, int count);

} // namespace kv
