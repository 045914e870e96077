#pragma once
// The small status pieces of imports, shared by the import panel, the list of imports to
// validate and the review: the colour and icon of a status, the tile of a file's kind, the
// status and duplicate badges, and the four-step bar of a running analysis.
#include <QColor>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <optional>

#include "kit/controls/import_kind_tile.h"
#include "theme/palette_role.h"

class QVariantAnimation;

namespace kv {

class StatusBadge;

// The icon name of an import status or phase.
QStringView importPhaseIcon(const QString& status);
// Its palette role, and that colour in the theme in force; a duplicate is a warning only at a
// probable or possible level.
PaletteRole importPhaseRole(const QString& status, const std::optional<QString>& level = std::nullopt);
QColor importPhaseColor(const QString& status, const std::optional<QString>& level = std::nullopt);
// "imports.status.<status>" in the status's colour, with its icon.
StatusBadge* makeImportStatusBadge(const QString& status, const std::optional<QString>& level,
                                   QWidget* parent = nullptr);
// "imports.duplicate.badge" for an exact duplicate, else the probable one.
StatusBadge* makeDuplicateBadge(const QString& level, QWidget* parent = nullptr);
// The palette role a duplicate level is shown in, and that colour in the theme in force.
PaletteRole duplicateLevelRole(const QString& level);
QColor duplicateLevelColour(const QString& level);
// A warning of the analysis in words: the service sends known warnings as codes
// ("totals_mismatch"), which read as "imports.warning.<code>"; any other text stands as sent.
QString importWarningText(const QString& warning);

// Four segments for the steps "text", "ai", "lines" and "match", done, current or to come,
// and the step's name under them.
class ImportStepBar : public QWidget {
    Q_OBJECT
public:
    explicit ImportStepBar(QString step, QWidget* parent = nullptr);
    const QString& step() const { return m_step; }
    // The segment being worked on (4 once done, -1 before the analysis starts).
    static int currentSegment(const QString& step);
    enum class Segment { done, active, todo };
    Segment segment(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QString m_step;
    QVariantAnimation* m_sweep = nullptr; // the moving part of an active segment
};

} // namespace kv
