#pragma once
// The sizes and paces of an import batch, shared by the controller, its panel and the tests.
#include <chrono>
#include <cstdint>

namespace kv::import_upload {

// Files go to the service in chunks of this many, one chunk after another.
inline constexpr int kChunkSize = 20;
// At most this many process calls run at once (retries come on top).
inline constexpr int kMaxProcessCalls = 2;
// The batch is polled this often while it has an import still moving.
inline constexpr std::chrono::milliseconds kPollInterval{1500};

} // namespace kv::import_upload
