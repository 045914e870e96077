#pragma once
// The one place where the company workspace turns a tab into the view it shows. Every view of
// a dossier is built here from the tab index and what the workspace hands it; a view that does
// not exist yet shows a page naming it. Plugging a view in means changing only this file.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/company.h"
#include "models/json_read.h"

namespace kv {

class ApiClient;

// What the workspace gives the view of a tab; each view takes the part its tab needs.
struct TabViewInputs {
    int tab = 17;
    Company company;
    std::optional<FiscalYear> fiscalYear;
    QString cloudQuery;
    // The workspace's own tab change.
    std::function<void(int)> selectTab;
    // After a booking: the current view is replaced by a fresh one.
    std::function<void()> afterEntry;
    // The entry forms were put in the dock: back to the dashboard.
    std::function<void()> onMinimised;
    // After a year-end closing, with the year to move to.
    std::function<void(const FiscalYear&)> afterYearEnd;
    // The settings view changed the dossier.
    std::function<void(const Company&)> onCompanyChanged;
    // The drafts view lost its mandate.
    std::function<void()> onDraftMandateLost;
    // The messenger hands a search text to the cloud view.
    std::function<void(const QString&)> openCloudSearch;
};

// The identity of the shown view: a new one replaces the view. The cloud view is also keyed by
// its search text, so a new search text gives a new cloud view.
QString tabViewIdentity(int tab, int viewGeneration, std::optional<std::int64_t> fiscalYearId,
                        const QString& cloudQuery);

// Builds the view of `inputs.tab` (any index outside the map shows the settings view).
QWidget* buildTabView(ApiClient& api, const TabViewInputs& inputs);

// The page that stands for a view not available yet: its icon, its translated name and a line
// saying so. Named "view:<tab>" for tests and tools.
QWidget* tabViewPlaceholder(int tab);

// What a tab shows while the dossier is reached through a firm the user has left.
QWidget* formerAccessNotice();

// The strip above the view under a former-firm access: the dates from its row.
QWidget* formerAccessBanner(const Json& row);

} // namespace kv
