#pragma once
// Small pieces the duplicate views share: the colour of a likeness level, the level's tile in
// the resolver's header, and the file tile of a compared record with its thumbnail.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

#include "features/documents/logic/duplicate_comparison.h"
#include "features/documents/logic/duplicate_labels.h"
#include "theme/palette_role.h"

namespace kv {

class ApiClient;

// The merge menu shown in the window's overlay under a merge button: one entry (48 high, at
// most 360 wide) per option, named "merge-option-" and the strategy; an unavailable one is
// greyed with its reason. A click closes the popup's route with the strategy.
QWidget* duplicateMergeMenu(const std::vector<MergeOption>& options);

// Logs where `widget` shows, as the kit's place trace does, under "duplicates place <what>":
// end-to-end runs click it there. Nothing while the category is off.
void traceDuplicatePlace(QWidget* widget, const QString& what);

// The palette's error or warning role.
PaletteRole duplicateToneRole(DuplicateLevelTone tone);

// A square tile with the "difference" icon in the level's colour on a tint of it. The role's
// colour is read at each paint, so the tile follows a theme chosen while it shows.
class DuplicateLevelTile : public QWidget {
    Q_OBJECT
public:
    DuplicateLevelTile(PaletteRole role, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteRole m_role;
};

// The file tile of one compared record, 86 by 108: the thumbnail (or the picture itself) when
// the preview calls give decodable bytes, else a placeholder by file kind. A tile with a file
// it can address opens it on a click.
class DuplicateThumbnail : public QWidget {
    Q_OBJECT
public:
    DuplicateThumbnail(ApiClient& api, DossierToken companyToken, DuplicateSide side, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {86, 108}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool opens() const;
    bool loading() const { return m_loading; }
    bool hasPicture() const { return m_image.has_value(); }
    // Opens the file as the kind asks (picture, preview panel or the system).
    void open();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startLoad();

    ApiClient& m_api;
    DossierToken m_token;
    DuplicateSide m_side;
    std::optional<QImage> m_image;
    bool m_loading = false;
};

} // namespace kv
