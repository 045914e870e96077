#pragma once
// The records' tests write the service's answers as JSON text.
#include "models/json_read.h"

inline kv::Json parse(const char* text) { return kv::Json::parse(text); }
