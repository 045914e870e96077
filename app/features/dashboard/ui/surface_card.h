#pragma once
// A card of the dashboard's screens: the surface colour, a hairline border and the kit's card
// radius, named so that its style reaches it alone.
#include <QFrame>
#include <QString>

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"

namespace kv {

inline QFrame* surfaceCard(const QString& name)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    applyStyle(frame, {StyleRule(QStringLiteral("QFrame#") + name)
                           .background(Palette::current().surface())
                           .border(Palette::current().border())
                           .radius(Radii::card)});
    return frame;
}

} // namespace kv
