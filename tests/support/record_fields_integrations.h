#pragma once
// The fields of the integration records read in place, for RecordFields (which finds each
// fieldsOf by its record), and their place in the list of records the differential test and
// the in-place fuzz target read every text with.
#include <string_view>
#include <utility>
#include <vector>

#include "models/integration.h"

namespace kvtest {

template <typename Out>
void fieldsOf(Out& f, const kv::IntegrationSyncSummary& r)
{
    f.fields(r.missingItems, r.documents, r.bankTransactions, r.fixedAssets, r.message, r.present, r.missing, r.booked,
             r.bookedTotal, r.toBook, r.bookingErrors, r.sentTotal, r.sent24h, r.pending, r.failedTotal, r.addresses,
             r.history, r.authorizeUrl, r.connected, r.bookedRemote, r.folder);
}
template <typename Out>
void fieldsOf(Out& f, const kv::IntegrationConsent& r)
{
    f.fields(r.givenAt, r.by);
}
template <typename Out>
void fieldsOf(Out& f, const kv::IntegrationConnection& r)
{
    // The map by its keys' order, beside the members in the order they came.
    std::vector<std::pair<QString, QString>> masked;
    for (auto it = r.configMasked.begin(); it != r.configMasked.end(); ++it)
        masked.emplace_back(it.key(), it.value());
    f.fields(r.isActive, r.status, masked, r.configInOrder, r.lastSyncAt, r.lastResult, r.consent);
}
template <typename Out>
void fieldsOf(Out& f, const kv::IntegrationConfigOption& r)
{
    f.fields(r.value, r.label);
}
template <typename Out>
void fieldsOf(Out& f, const kv::IntegrationConfigField& r)
{
    f.fields(r.key, r.label, r.type, r.required, r.options);
}
template <typename Out>
void fieldsOf(Out& f, const kv::Integration& r)
{
    f.fields(r.slug, r.name, r.category, r.description, r.logoUrl, r.status, r.capabilities, r.configSchema, r.openTab,
             r.connection, r.actions);
}
template <typename Out>
void fieldsOf(Out& f, const kv::IntegrationRun& r)
{
    f.fields(r.startedAt, r.finishedAt, r.status, r.summary, r.message);
}
template <typename Out>
void fieldsOf(Out& f, const kv::IntegrationSyncResult& r)
{
    f.fields(r.run, r.summary);
}
template <typename Out>
void fieldsOf(Out& f, const kv::IntegrationTestResult& r)
{
    f.fields(r.ok, r.message, r.authorizeUrl);
}
template <typename Out>
void fieldsOf(Out& f, const kv::SyncResult& r)
{
    f.fields(r.documents, r.bankTransactions, r.fixedAssets, r.coalesced, r.coalescedAge);
}

template <typename Each>
void forEachIntegrationRecord(Each&& each)
{
    each.template operator()<kv::IntegrationSyncSummary>("IntegrationSyncSummary");
    each.template operator()<kv::IntegrationConsent>("IntegrationConsent");
    each.template operator()<kv::IntegrationConnection>("IntegrationConnection");
    each.template operator()<kv::IntegrationConfigOption>("IntegrationConfigOption");
    each.template operator()<kv::IntegrationConfigField>("IntegrationConfigField");
    each.template operator()<kv::Integration>("Integration");
    each.template operator()<kv::IntegrationRun>("IntegrationRun");
    each.template operator()<kv::IntegrationSyncResult>("IntegrationSyncResult");
    each.template operator()<kv::IntegrationTestResult>("IntegrationTestResult");
    each.template operator()<kv::SyncResult>("SyncResult");
}

// Whether a record by its name is one of these (records_in_place_integrations_test.cpp reads
// them from a fixture of their own).
bool readsIntegrationRecord(std::string_view name);

} // namespace kvtest
