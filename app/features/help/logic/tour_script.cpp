/*
 * Holds the tour as one fixed list, built on first use: three steps on the dossier list, then
 * those inside a dossier, then a closing one tied to no page. The small builders fill in text
 * keys, anchors and tabs, and TourRunner turns the result into live steps. A step's position is
 * what the tour state stores, so inserting or moving one changes where an unfinished tour resumes.
 */
#include "features/help/logic/tour_script.h"

#include "features/workspace/logic/workspace_rules.h"
#include "util/tab_numbers.h"

namespace kv::tour_script {

using namespace Qt::StringLiterals;

namespace {

// A number without an id becomes its own decimal text, so the result is never empty.
QString tabId(int number) { return tabIdOfNumber(number).value_or(QString::number(number)); }

// A step's texts are "tour2." + its name + ".title" and ".body".
QString titleOf(const QString& name) { return u"tour2."_s + name + u".title"_s; }
QString bodyOf(const QString& name) { return u"tour2."_s + name + u".body"_s; }

Step onList(const QString& anchor, const QString& name, const QString& icon, double padding, double radius)
{
    return {anchor, std::nullopt, titleOf(name), bodyOf(name), icon, padding, radius, Place::list, {}, {}};
}

// A step on tab `number`, pointing at `anchor` in its view or else at the tab's sidebar row.
Step onTab(std::optional<QString> anchor, int number, const QString& key, const QString& icon,
           std::optional<int> fallbackNumber = {})
{
    // A fallback number changes both the second tab and the sidebar row pointed at. The history
    // step passes 21 and 13: it asks for tab 21, then tab 13, and its fallback anchor is the row
    // of 13. The bank step passes only 2, which serves as tab and row alike.
    return {std::move(anchor),
            tabAnchor(fallbackNumber.value_or(number)),
            titleOf(key),
            bodyOf(key),
            icon,
            6,
            12,
            Place::dossier,
            tabId(number),
            fallbackNumber ? std::optional<QString>(tabId(*fallbackNumber)) : std::nullopt};
}

Step inDossier(const QString& anchor, std::optional<QString> fallback, const QString& key, const QString& icon,
               double padding, double radius)
{
    // The tab stays unset, so entering such a step opens a dossier if needed but does not switch
    // tabs.
    return {anchor, std::move(fallback), titleOf(key), bodyOf(key), icon, padding, radius, Place::dossier, {}, {}};
}

std::vector<Step> build()
{
    std::vector<Step> list;
    list.push_back(onList(u"tour2.companies_bar"_s, u"companies_bar"_s, u"apartment"_s, 4, 20));
    list.push_back(onList(u"tour2.layout"_s, u"layout"_s, u"grid_view"_s, 6, 12));
    list.push_back(onList(u"tour2.new_company"_s, u"new_company"_s, u"add_business"_s, 6, 12));
    // First step inside a dossier, at index 3. kFirstDossierStep has to agree with this position,
    // since the runner begins and pauses by it.
    list.push_back(inDossier(u"tour2.company_bar"_s, {}, u"company_bar"_s, u"calendar_month"_s, 4, 20));
    Step sidebar = inDossier(u"company.sidebar"_s, {}, u"sidebar"_s, u"view_sidebar"_s, 0, 0);
    // Set by hand because onTab() would add the tab's row as fallback anchor, while this step
    // points at the whole sidebar. The next step uses tab 0 too, so no switch is needed between
    // them.
    sidebar.tab = tabId(0);
    list.push_back(sidebar);
    list.push_back(onTab(u"tour2.entries.journals"_s, 0, u"entries"_s, u"list"_s));
    list.push_back(onTab(u"tour2.documents.type"_s, 1, u"documents"_s, u"description"_s));
    // Without an anchor in the view, the step has only the tab's sidebar row to point at.
    list.push_back(onTab({}, 2, u"bank"_s, u"account_balance"_s));
    list.push_back(onTab({}, 9, u"vat"_s, u"percent"_s));
    list.push_back(onTab({}, 8, u"annual_accounts"_s, u"balance"_s));
    list.push_back(onTab(u"tour2.exports.full"_s, 10, u"exports"_s, u"download"_s));
    list.push_back(onTab({}, 11, u"third_parties"_s, u"people"_s));
    list.push_back(onTab(u"tour2.quality.summary"_s, 12, u"quality"_s, u"verified"_s));
    // The audit trail where this dossier has one, else its history; the history's row either way.
    list.push_back(onTab(u"tour2.audit.filters"_s, 21, u"history"_s, u"history"_s, 13));
    list.push_back(onTab({}, 14, u"integrations"_s, u"extension"_s));
    // This step and the next name the company bar as fallback for an anchor of their own.
    list.push_back(inDossier(u"tour2.messenger_inbox"_s, u"tour2.company_bar"_s, u"messenger"_s, u"forum"_s, 4, 20));
    list.push_back(inDossier(u"company.sync"_s, u"tour2.company_bar"_s, u"appearance"_s, u"palette"_s, 4, 20));
    // With no anchor and no page of its own, the closing step can follow wherever the previous one
    // left the window.
    list.push_back({std::nullopt,
                    std::nullopt,
                    u"tour2.ready.title"_s,
                    u"tour2.ready.body"_s,
                    u"check_circle"_s,
                    6,
                    12,
                    Place::anywhere,
                    {},
                    {}});
    return list;
}

} // namespace

const std::vector<Step>& steps()
{
    // The list lives until the program ends, so callers may keep the reference.
    static const std::vector<Step> kSteps = build();
    return kSteps;
}

int length() { return int(steps().size()); }

QString tabAnchor(int number) { return workspace::sidebarRowKey(tabId(number)); }

} // namespace kv::tour_script
