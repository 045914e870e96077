#pragma once
// Pieces the documents' grid and rows share: the icons of the row marks, the small buttons of
// the rows, the selection box of a row, the select-all cell of the grid and the mark of a
// warning about the third party.
#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "features/documents/logic/document_row_rules.h"

class QAbstractButton;

namespace kv {

class DocSelection;

// The icon of a row mark, in its colour; null without mark.
QIcon rowMarkIcon(RowMarkKind kind);

// A square icon button of `box` pixels with an `iconSize` icon and a tooltip. Without an
// action it is disabled and keeps the muted colour; `colour` applies only while enabled.
QAbstractButton* makeRowIconButton(QStringView icon, int box, int iconSize, const QString& tooltipKey,
                                   std::function<void()> action, QWidget* parent,
                                   std::optional<QColor> colour = std::nullopt);

// An icon of `size` pixels in a colour asked at every paint (it follows the theme).
QWidget* makeRowGlyph(QStringView icon, std::function<QColor()> colour, int size, QWidget* parent);

// The selection box of a row (the check of the row selection).
QWidget* makeRowSelectionCheck(DocSelection& selection, const QString& key, int size, QWidget* parent);
// The header cell of the grid's selection column (select all visible rows).
QWidget* makeGridSelectAllHeader(DocSelection& selection, QWidget* parent);
// The amber mark of a warning about the document's third party.
QWidget* makeThirdPartyWarningMark(const ThirdPartyWarning& warning, int size, QWidget* parent);

// Starts an action of the row's document and logs its failure (no exception leaves it).
void runRowAction(std::function<QCoro::Task<void>()> action, const QString& what);

} // namespace kv
