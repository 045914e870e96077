// Stand-ins for what other branches of the documents tab deliver, so that this branch links
// until they are merged. Nothing real lives here.
#include <QString>

#include <cstdint>

namespace kv {

QString formatFileSize(std::int64_t bytes) { return QString::number(bytes) + QStringLiteral(" B"); }

} // namespace kv
