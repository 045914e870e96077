#pragma once
// Graph answers as a test writes them: a line of JSON read into the records.
#include "features/graph/logic/graph_data.h"

namespace kvtest {

inline kv::graph::GraphData graphOf(const char* text) { return kv::graph::GraphData::fromJson(kv::Json::parse(text)); }

} // namespace kvtest
