#pragma once
// How the next document batches of the test service end, for tests that need a batch to expire
// or fail, to carry an awkward file name, or to run for more polls. Also reached over HTTP:
// POST /__control/document-batches {"outcome", "error_code", "file_name", "running_polls"},
// DELETE /__control/document-batches goes back to the defaults.
#include <optional>
#include <string>

namespace kvts {

class Database;

struct BatchSwitches {
    std::string outcome = "ready";        // the status after the last running poll
    std::optional<std::string> errorCode; // "error_code" of a batch that did not end ready
    std::optional<std::string> fileName;  // instead of the service's own name
    int runningPolls = 2;                 // polls spent "running" before the outcome
};

void setBatchSwitches(Database& db, const BatchSwitches& switches);
BatchSwitches batchSwitches(Database& db);

} // namespace kvts
