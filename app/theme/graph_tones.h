#pragma once
// The relationship graph's fixed colours: each kind of node and each kind of link keeps its hue
// in every theme, lighter on a dark ground. The graph's rules name them by kind
// (features/graph/logic); the canvas, minimap, list and panel ask here.
#include <QColor>

#include <cstdint>

#include "theme/theme_catalogue.h"

namespace kv::graph_tone {

// Third party, document, bank transaction, entry: in that order.
inline constexpr Argb kKindLight[4] = {0xFF7C3AED, 0xFF0369A1, 0xFF047857, 0xFFB45309};
inline constexpr Argb kKindDark[4] = {0xFFA78BFA, 0xFF38BDF8, 0xFF34D399, 0xFFFBBF24};
// Settled (pays, matched), lettered, booked, concerns, any other: in that order.
inline constexpr Argb kLinkLight[5] = {0xFF059669, 0xFF7C3AED, 0xFFD97706, 0xFF94A3B8, 0xFF0284C7};
inline constexpr Argb kLinkDark[5] = {0xFF34D399, 0xFFC4B5FD, 0xFFFCD34D, 0xFF94A3B8, 0xFF7DD3FC};
// The graph's mark: a diagonal from sky to violet.
inline constexpr Argb kMarkFrom = 0xFF38BDF8;
inline constexpr Argb kMarkTo = 0xFF7C3AED;

inline QColor kind(int kind, bool dark) { return QColor::fromRgba((dark ? kKindDark : kKindLight)[kind & 3]); }
inline QColor link(int tone, bool dark) { return QColor::fromRgba((dark ? kLinkDark : kLinkLight)[tone % 5]); }

} // namespace kv::graph_tone
