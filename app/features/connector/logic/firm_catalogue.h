#pragma once
// The firm's integration catalogue: the ten partners in their fixed order, which of them the
// page lists, its filter and counts, the status of the firm's WinAuditor account, and the rule of
// the account's first save.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "features/connector/logic/connector_rules.h"
#include "models/json_read.h"

namespace kv::connector {

struct CatalogueEntry {
    QString slug;
    QString category; // "accounting", "closing" or "crm"
    bool live = false;
    QString nameKey() const;
    QString descriptionKey() const;
};

// The ten partners in display order, WinAuditor first.
const std::vector<CatalogueEntry>& catalogue();
// The categories in the filter's order.
const QStringList& catalogueCategories();
QString categoryLabelKey(const QString& category);
QString catalogueCategoryIcon(const QString& category);

// The firm's WinAuditor item of the list answer: the first item whose provider is "winauditor".
std::optional<Json> winauditorItem(const Json& answer);
// What the page lists: the nine coming entries, and WinAuditor first while the firm has its item.
std::vector<CatalogueEntry> listedEntries(bool hasWinauditor);
// The listed entries the category ("all" or one) and the search leave; `text` gives a key's
// text in the interface language.
std::vector<CatalogueEntry> filterEntries(const std::vector<CatalogueEntry>& listed, const QString& category,
                                          const QString& search, const std::function<QString(const QString&)>& text);
// How many listed entries fall in `category` ("all": every one).
int countIn(const std::vector<CatalogueEntry>& listed, const QString& category);
int gridColumns(int width, bool narrow);

struct AccountStatus {
    QString labelKey;
    Role role = Role::muted;
    QString icon; // empty: none
};
// The status pill of the firm's WinAuditor account from its item's `state`.
AccountStatus accountStatus(const Json& state);
// The number of dossiers the account sees, none when not a number above 0.
std::optional<std::int64_t> visibleDossiers(const Json& state);

// The credentials form's first save needs a login and a key; once the account is configured,
// nothing is required.
bool credentialsMissing(bool configured, const QString& login, const QString& key);

} // namespace kv::connector
