// libFuzzer driver for the decoding of pictures that come from outside (a message's picture,
// a file picked or dropped, a logo from another host), as the program decodes them: Qt's
// readers, or libheif for HEIC, behind the announced size and the decoder's allocation cap.
// Every input is decoded with the program's limits and with small ones, so that the caps
// themselves are reached. A picture is either refused or no larger than the limits; a crash,
// a sanitizer report, a hang or an allocation past libFuzzer's limit is a finding.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/controls/image_decode.h"

namespace {

// The program decodes with its window system up (an SVG with text needs fonts): the same here,
// off screen. Made once and never destroyed, as libFuzzer ends the process with exit().
void application()
{
    static int argc = 3;
    static char name[] = "fuzz";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    static const auto* app = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

void decode(const QByteArray& bytes, kv::ImageDecodeLimits limits)
{
    const auto image = kv::decodeImageCapped(bytes, limits);
    if (image && (image->isNull() || image->width() > limits.maxSide || image->height() > limits.maxSide))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    application();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    decode(bytes, {});
    decode(bytes, {.maxSide = 8, .maxAllocationMb = 1});
    return 0;
}
