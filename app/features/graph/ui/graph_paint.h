#pragma once
// What every graph view draws alike: the kind and status colours of the theme in force, the
// texts of a card, an amount as the user reads it, and a node's card drawn once into a picture
// that the canvas then places, scales and fades.
#include <QColor>
#include <QImage>
#include <QString>

#include "features/graph/logic/graph_data.h"

class QPainter;

namespace kv::graph {

bool darkTheme();
QColor kindColour(GraphKind kind, bool dark);
QColor linkColour(LinkTone tone, bool dark);
QColor statusColour(QStringView status);
// The kind's icon name.
QString kindIcon(GraphKind kind);
QString amountText(Decimal amount);
// "graph.status.<word>", or empty when the catalogue has no text for it.
QString statusText(const QString& status);
QString kindName(GraphKind kind);
QString kindLabel(GraphKind kind);
QString edgeText(const QString& kind);

struct CardTexts {
    QString label;
    QString subtitle;
    // Empty for a third party, or when the subtitle already is the sublabel.
    QString third;
};
CardTexts cardTexts(const GraphNode& node);

// The card of `node` at `pixelScale` device pixels per logical pixel.
QImage renderCard(const GraphNode& node, bool focus, bool dark, double pixelScale);

// The graph's mark: a rounded square on the sky-to-violet diagonal holding the graph icon.
void paintGraphMark(QPainter& p, const QRectF& box);

} // namespace kv::graph
