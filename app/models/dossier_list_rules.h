#pragma once
// The rules of the dossier list that need no window: the active firm, the firm and
// search filters that make the visible list, and the keyboard selection over it.
#include <QString>

#include <optional>
#include <vector>

#include "models/company.h"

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

} // namespace kv::dossiers
