#pragma once
// The rules of the dossier list that need no window: the active firm, the firm and
// search filters that make the visible list, the keyboard selection over it, what the
// firm bar offers, the per-dossier menu, and the arithmetic of the cards and rows.
#include <QString>

#include <optional>
#include <vector>

#include "models/company.h"
#include "util/appearance.h"

namespace kv::dossiers {

// The firm whose public token is stored, else the user's first firm; none without a
// user or without firms.
std::optional<FirmRef> activeFirm(const CurrentUser* user, const std::optional<QString>& storedToken);

// The filter text the search field sets: the typed text lower-cased, not trimmed.
QString filterTextOf(const QString& typed);
// An empty filter lets everything through; otherwise the filter must be part of the
// lower-cased name, code or VAT number. No trimming and no accent folding.
bool matchesSearch(const Company& company, const QString& filterText);
// Applies only to a user of two or more firms with an active firm: dossiers of that
// firm and dossiers without a firm stay.
bool passesFirmFilter(const Company& company, const CurrentUser* user, const std::optional<FirmRef>& active);

// The dossiers shown, in the service's order: the firm filter, then the search.
std::vector<Company> visibleCompanies(const std::vector<Company>& loaded, const CurrentUser* user,
                                      const std::optional<QString>& storedFirmToken, const QString& filterText);

// The keyboard selection after a move: clamped to the list; from no selection (-1)
// either direction lands on the first dossier. Unchanged for an empty list.
int movedSelection(int selected, int delta, int count);
// "open" answers only while the selection lies inside the visible list.
bool selectionInRange(int selected, int count);

// ---- firms ----------------------------------------------------------------------------

// Two or more firms: the firm switch, the firm filter and the scoped compliance dashboard.
bool hasSeveralFirms(const CurrentUser* user);
// Never without a user, without an active firm or in demo mode; otherwise the managed
// firms hold the active one, or else its role is "admin" or "manager".
bool canManageFirm(const CurrentUser* user, const std::optional<FirmRef>& active, bool demo);

enum class FirmAction { team, transfers, firmIntegrations, compliance, fidu };
// The firm actions of the header, in order: transfers only outside demo mode, firm
// integrations only for a user who may manage the firm.
std::vector<FirmAction> firmActions(bool demo, bool canManage);
// "team", "transfers", "firm_integrations", "compliance", "fidu".
QString firmActionValue(FirmAction action);
// Any value the menu does not know opens the compliance dashboard.
FirmAction firmActionOfValue(const QString& value);

// ---- toolbar ----------------------------------------------------------------------------

// The returned total while the filter text is empty (also when the firm filter hides some);
// otherwise "<shown> / <returned>".
QString counterText(std::size_t visible, std::size_t returned, const QString& filterText);

// ---- per-dossier menu ------------------------------------------------------------------

struct CompanyMenuEntry {
    QString value;
    QString textKey;
    std::optional<QString> tab; // the workspace tab it opens at; none for "open", "event", "copy_vat"
    bool dividerAfter = false;
};
// "event" only with an active firm, "copy_vat" only for a dossier with a VAT number.
std::vector<CompanyMenuEntry> companyMenuEntries(const Company& company, bool hasActiveFirm);

// ---- quick-panel actions ---------------------------------------------------------------

enum class PanelEffect { none, newCompany, leadCode };
// What a pending quick-panel action does; nothing without an active firm or for an unknown one.
PanelEffect panelActionEffect(const QString& action, bool hasActiveFirm);

// ---- content ----------------------------------------------------------------------------

// Identity of the grid or list shown: a new one cross-fades in whenever it changes.
QString contentKey(ListLayout layout, const QString& filterText, const std::optional<QString>& firmToken,
                   std::size_t visibleCount);

// ---- card and row ----------------------------------------------------------------------

inline constexpr double kMinCardWidth = 300;
// floor((width + spacing) / (300 + spacing)), at least 1.
int gridColumnCount(double width, double spacing);
// The one height of every card from the measured line heights of the title, detail and
// badge styles: 32 + max(44, title + 2 + detail) + 12 + max(detail, badge + 6) + 4, rounded up.
double cardHeightFor(double titleLine, double detailLine, double badgeLine);
// Legal form and VAT number, each left out when absent, joined by " · "; an empty text counts.
// The legal form is the one `language` writes for the dossier's form code, else the label the
// service keeps (written once, in the language of whoever chose it).
QString detailsLine(const Company& company, const QString& language);
// A Belgian form's abbreviation differs by language (SRL, BV, GmbH): the catalogue's, for the
// country and the form's code, in `language`; none for a form the catalogue does not know.
std::optional<QString> legalFormShortName(const QString& country, const std::optional<QString>& code,
                                          const QString& language);
// The text of "regime.<code>", or the code itself when no catalogue has it.
QString vatRegimeLabel(const QString& code);
// The entries block of a list row shows from a window width of 900 on.
bool rowShowsEntries(int windowWidth);

} // namespace kv::dossiers
