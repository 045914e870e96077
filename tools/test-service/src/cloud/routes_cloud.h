#pragma once
// The dossier's cloud archive as the test service keeps it: the same documents in every dossier,
// so tests can compare what a client mirrored with the bytes served here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvts {

struct CloudDocumentFacts {
    std::int64_t id = 0;
    std::string title;    // also the download's file name
    std::string category; // one of the archive's category codes
    std::optional<int> year;
    std::string extension; // as the service announces it (not always lower case)
    std::string bytes;     // real PDF and PNG files; one plain-text file
};

// Every document of the archive, in the order the service lists them.
const std::vector<CloudDocumentFacts>& cloudDocuments();
const CloudDocumentFacts* cloudDocument(std::int64_t id);

} // namespace kvts
