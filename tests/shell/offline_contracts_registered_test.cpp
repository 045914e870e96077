// The offline contracts the engine's tests build with (support/offline_contracts.h) are the
// ones the features' registration functions hand the registry, which the application gives
// the offline hub: same features in the same order, same routes, downloads, file lists,
// pointers and builders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "offline/offline_contract.h"
#include "support/features.h"
#include "support/offline_contracts.h"

namespace {

using namespace Qt::StringLiterals;

// Turns a set of offline contracts into plain rows of text and compares two such tables: the one
// built from what the features register and the one the engine's tests use. Each row carries its
// kind as its first word, and the rows keep the order of the lists they come from, so a swapped
// entry fails the comparison just as a missing one does. The test fills the shared test registry,
// builds its contracts from it and empties it again at the end.
std::vector<std::string> registeredTable(const kv::OfflineContracts& contracts)
{
    std::vector<std::string> rows;
    for (const kv::OfflineContract& contract : contracts.contracts()) {
        std::string row = "contract " + contract.feature.toStdString() + " builds";
        // Only the resource name of a builder goes into the row; what the builder produces is not
        // compared here.
        for (const kv::RecordBuilder& builder : contract.builders)
            row += " " + builder.resource.toStdString();
        row += " caches";
        for (const kv::CacheFamilyRule& rule : contract.cacheFamilies)
            row += " " + rule.family.name.toStdString();
        row += " outside";
        for (const kv::OutsideOverlay& overlay : contract.outsideOverlays)
            row += " " + overlay.path.toStdString();
        row += " places";
        for (const kv::CachedPlace& place : contract.cachedPlaces)
            row += " " + place.resource.toStdString() + ":" + place.parentSegment.toStdString();
        rows.push_back(row);
    }
    // Two methods PATCH and PUT with priority 5 and no action give "route PATCH|PUT", the pattern,
    // the resource, the op, then "p5 -". The word "restore" follows only when restoreFromBody is
    // set.
    for (const kv::QueuedRoute& r : contracts.queuedRoutes())
        rows.push_back("route " + r.methods.join(u'|').toStdString() + " " + r.pattern.toStdString() + " "
                       + r.resource.toStdString() + " " + r.op.toStdString() + " p" + std::to_string(r.priority) + " "
                       + r.action.value_or(u"-"_s).toStdString() + (r.restoreFromBody ? " restore" : ""));
    for (const kv::RecordPointer& p : contracts.shownPointers())
        rows.push_back("shown " + p.field.toStdString() + " as " + p.shownAs.toStdString());
    for (const std::string& key : contracts.allForeignKeys())
        rows.push_back("key " + key);
    for (const kv::PrefetchFileList& list : contracts.fileLists())
        rows.push_back("files " + list.list.toStdString() + " " + list.download.toStdString());
    for (const kv::PrefetchCatalogue& catalogue : contracts.catalogues())
        rows.push_back("catalogue " + catalogue.path.toStdString());
    // Jobs depend on the scope they are asked for, so they are listed twice, with year 3 and with
    // no year; a job tied to a year must agree in both situations.
    for (const std::optional<qint64> year : {std::optional<qint64>(3), std::optional<qint64>()})
        for (const kv::PrefetchJob& job :
             contracts.prefetchJobs(kv::PrefetchScope{kv::DossierToken{u"AB"_s}, year, 2026}))
            rows.push_back("job " + job.path.toStdString() + " " + job.query.dump() + (job.paged ? " paged" : ""));
    return rows;
}

TEST(OfflineContractsRegistered, AreTheOnesTheEnginesTestsBuildWith)
{
    kvtest::registerFeatures();
    const kv::OfflineContracts registered(kvtest::testRegistry().offlineContracts());
    const std::vector<std::string> fromFeatures = registeredTable(registered);
    EXPECT_EQ(fromFeatures, registeredTable(kvtest::offlineContracts()));
    // Every feature that queues a write or downloads something says so.
    EXPECT_GE(registered.contracts().size(), 9u);
    // The size checks keep the comparison from passing on two tables that are equal because both
    // are nearly empty.
    EXPECT_GT(registered.queuedRoutes().size(), 20u);
    // The registry is shared by the tests of the process. The checks above are EXPECTs, which
    // carry on after a failure, so this line is still reached.
    kvtest::testRegistry().clear();
}

} // namespace
