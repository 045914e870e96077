#pragma once
// How the company workspace turns a tab into the view it shows: the view a feature registered
// with the tab (FeatureRegistry::addTab), given what the workspace hands it (WorkspaceContext);
// a view nobody registered yet shows a page naming it.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "models/company.h"
#include "models/json_read.h"
#include "shell/feature_registry.h"

namespace kv {

class ApiClient;

// The identity of the shown view: a new one replaces the view. The cloud view is also keyed by
// its search text, so a new search text gives a new cloud view.
QString tabViewIdentity(const QString& tab, int viewGeneration, std::optional<std::int64_t> fiscalYearId,
                        const QString& cloudQuery);

// Builds the view of `tab` from the features of `context` (a tab nobody registered shows the
// settings view).
QWidget* buildTabView(const QString& tab, ApiClient& api, WorkspaceContext& context);

// The page that stands for a view not available yet: its icon, its translated name and a line
// saying so. Named "view:<tab id>" for tests and tools.
QWidget* tabViewPlaceholder(const TabSpec& tab);
// The settings tab made of the sections features registered, one under the other.
QWidget* settingsSectionsView(const std::vector<QWidget*>& sections);

// What a tab shows while the dossier is reached through a firm the user has left.
QWidget* formerAccessNotice();

// The strip above the view under a former-firm access: the dates from its row.
QWidget* formerAccessBanner(const Json& row, const QString& zone);

} // namespace kv
