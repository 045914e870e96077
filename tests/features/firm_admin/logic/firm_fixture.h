#pragma once
// Records of the firm's administration read from a JSON text, as the service sends them.
#include "models/firm.h"

namespace kvtest {

inline kv::Firm firmOf(const char* text) { return kv::Firm::fromJson(kv::Json::parse(text)); }
inline kv::FirmMember memberOf(const char* text) { return kv::FirmMember::fromJson(kv::Json::parse(text)); }

} // namespace kvtest
