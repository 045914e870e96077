// libFuzzer driver for the file names a download's Content-Disposition header gives: the name
// must be one this computer can use as it stands (no folder, no hidden file, no "." or "..",
// no separator, no control character), or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "services/record_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Qt hands header values over as Latin-1 or UTF-8 text; both ways are fed.
    const auto* text = reinterpret_cast<const char*>(data);
    const auto length = static_cast<qsizetype>(size);
    for (const QString& header : {QString::fromUtf8(text, length), QString::fromLatin1(text, length)}) {
        const std::optional<QString> name = kv::answers::dispositionFilename(header);
        if (!name)
            continue;
        if (name->isEmpty() || *name == QStringLiteral(".") || *name == QStringLiteral("..")
            || name->startsWith(QLatin1Char('.')) || name->contains(QLatin1Char('/'))
            || name->contains(QLatin1Char('\\')))
            std::abort();
        for (const QChar c : *name)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                std::abort();
    }
    return 0;
}
