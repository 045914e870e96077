#include "features/compliance/ui/compliance_art.h"

#include <QColor>
#include <QFile>

#include <utility>

#include "kit/controls/kit_style.h"
#include "theme/palette.h"
#include "theme/tones.h"

namespace kv::cpart {

namespace {

// The drawings are resources of this feature (features/compliance/ui/art). Their colours are
// named shades ("@deep", "@pale"...) made here from the theme's accent and ground, so they
// follow the theme as every other colour of the screens does.
QByteArray drawing(const char* name)
{
    QFile file(QStringLiteral(":/compliance/") + QString::fromLatin1(name));
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const Palette& palette = Palette::current();
    const QColor accent = palette.accent();
    // Lighter shades go towards the ink drawn on tones, deeper ones towards the full shadow.
    const QColor white = tone::onTone();
    const QColor black = tone::shade(1.0);
    const std::pair<const char*, QColor> shades[] = {
        {"@deepest", kit::mix(accent, black, 0.45)}, {"@deep", accent},
        {"@strong", kit::mix(accent, white, 0.15)},  {"@mid", kit::mix(accent, white, 0.35)},
        {"@soft", kit::mix(accent, white, 0.55)},    {"@pale", kit::mix(accent, white, 0.72)},
        {"@palest", kit::mix(accent, white, 0.88)},  {"@ground", palette.surface()},
    };
    for (const auto& [token, colour] : shades) {
        const QByteArray from = '"' + QByteArray(token) + '"';
        const QByteArray to = '"' + colour.name().toLatin1() + '"';
        svg.replace(from, to);
    }
    return svg;
}

} // namespace

QByteArray noDossier() { return drawing("no_dossier.svg"); }

QByteArray allClear() { return drawing("all_clear.svg"); }

QByteArray bell() { return drawing("bell.svg"); }

} // namespace kv::cpart
