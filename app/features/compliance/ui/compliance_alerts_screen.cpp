/*
 * Lists the compliance standing of a firm's dossiers and lets the user search, filter, sort,
 * choose, recheck and export them. The screen owns the dashboard state that the list model and the
 * row delegate read: a change goes into the state first, then refreshList() takes over the new
 * visible order and brings the pages and the header in step. Data arrives through load() and
 * showAnswer(), and showState() picks the spinner, the failure page or the content. Rows are
 * painted from kept texts and, where possible, from kept images. The requests are coroutines that
 * check the screen still lives before touching it again.
 */
#include "features/compliance/ui/compliance_alerts_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QUrl>

#include <cmath>

#include "features/compliance/logic/compliance_card.h"
#include "features/compliance/logic/compliance_page_entry.h"
#include "features/compliance/ui/compliance_art.h"
#include "features/compliance/ui/compliance_bell.h"
#include "features/compliance/ui/failure_page.h"
#include "features/compliance/ui/pull_to_reload.h"
#include "features/workspace/logic/dossier_opener.h"
#include "kit/controls/buttons.h"
#include "kit/controls/compliance_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "models/json_read.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/compliance.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A screen narrower than this gets a general label on its sort button instead of the name of the
// current order.
constexpr int kNarrowBelow = 640;
// Side of the leading square. paint() and paintRow() both work out the text width from it, and
// their results must agree.
constexpr int kTile = 34;

QToolButton* toolButton(QWidget* parent, const QString& name, QStringView icon, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(makeIcon(icon, PaletteRole::ink));
    b->setIconSize(QSize(IconSizes::barAction, IconSizes::barAction));
    b->setToolTip(tip);
    // The button has an icon and no text, so the tip is also what a screen reader says.
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    return b;
}

// The dashboard's list: its rows first, then its ground only where no row stands, rather than
// the whole ground under rows that cover it.
class DashboardList : public QListView {
public:
    DashboardList()
    {
        // The viewport promises to cover every pixel it is asked to paint, so Qt lays no
        // background beneath it. paintEvent() has to keep that promise, or stale pixels would show
        // between and below the rows.
        viewport()->setAutoFillBackground(false);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The delegate is told before the base class paints, because each of its paint() calls
        // adds a rectangle to the region read afterwards. With two rows covering the top 200 px of
        // a 500 px repaint, the fill below lays the remaining 300 px.
        auto* rows = qobject_cast<DashboardRowDelegate*>(itemDelegate());
        if (rows)
            rows->beginListPaint();
        QListView::paintEvent(event);
        QRegion ground = event->region();
        if (rows)
            ground -= rows->paintedRows();
        if (ground.isEmpty())
            return;
        QPainter p(viewport());
        const QBrush brush = viewport()->palette().brush(viewport()->backgroundRole());
        for (const QRect& box : ground)
            p.fillRect(box, brush);
    }
};

} // namespace

// ---- list model ---------------------------------------------------------------------------

DashboardListModel::DashboardListModel(const ComplianceDashboard& state, QObject* parent)
    : QAbstractListModel(parent), m_state(state)
{}

// Takes the state's visible order inside a model reset, so views drop the indexes they held. The
// entries are positions in the state's rows: an order of 4, 0 means that the sixth-to-last
// question of "which row" is settled by rows()[4] first, then rows()[0]. It has to run after a
// change of rows, search, filter or order.
void DashboardListModel::refresh()
{
    beginResetModel();
    m_shown = m_state.visible();
    endResetModel();
}

// Goes from the visible place to the position in the state's rows, without a bounds check: the
// caller keeps visibleIndex within shown(). The position is read against the rows as they are now,
// so replaced rows call for refresh() before the next lookup.
const DashboardRow& DashboardListModel::rowAt(int visibleIndex) const
{
    return m_state.rows()[std::size_t(m_shown[std::size_t(visibleIndex)])];
}

// The list is flat: a valid parent is itself a row and has no children.
int DashboardListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

// The delegate reads its row through rowAt() and does not come here. These roles serve screen
// readers, the view's search by typed letters and lookups by token.
QVariant DashboardListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    const DashboardRow& row = rowAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.name;
    if (role == TokenRole)
        return row.token;
    return {};
}

// ---- row painting -------------------------------------------------------------------------

DashboardRowDelegate::DashboardRowDelegate(const ComplianceDashboard& state, const DashboardListModel& model,
                                           const std::map<QString, Company>& dossiers, QString zone, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state), m_model(model), m_dossiers(dossiers), m_zone(std::move(zone))
{}

// The height is the same for every row, which is what lets the list be set to uniform item sizes
// and measure one row for all of them.
QSize DashboardRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), kRowHeight};
}

// The icon goes before the logo, and an address of nothing but spaces counts as missing. An icon
// of two spaces with a logo of " a.png " gives "a.png"; with neither, the result is empty and no
// picture is asked for.
QString DashboardRowDelegate::pictureAddress(const Company& company)
{
    if (company.iconUrl && !company.iconUrl->trimmed().isEmpty())
        return company.iconUrl->trimmed();
    if (company.logoUrl && !company.logoUrl->trimmed().isEmpty())
        return company.logoUrl->trimmed();
    return {};
}

// True once the dossier is in the user's list and its picture has arrived. A dossier without an
// address finds nothing, since pictures are fetched, and so stored, for non-empty addresses.
bool DashboardRowDelegate::showsPicture(const QString& token) const
{
    const auto known = m_dossiers.find(token);
    return known != m_dossiers.end() && m_pictures.contains(pictureAddress(known->second));
}

// Works through the guarded pointer because the delegate may be gone when the image arrives. The
// address comes by value: it has to outlive the wait even if the dossier records are replaced
// meanwhile.
QCoro::Task<void> DashboardRowDelegate::fetchPicture(QPointer<DashboardRowDelegate> self, QString address)
{
    const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(QUrl(address));
    // A picture that does not load leaves the initials.
    if (!self || !image || image->isNull())
        co_return;
    self->m_pictures[address] = *image;
    // A repaint is enough. The row's key now says that it has a picture, so the kept image showing
    // its initials no longer matches and a new one is drawn.
    if (auto* view = qobject_cast<QAbstractItemView*>(self->parent()))
        view->viewport()->update();
}

// These fonts are part of the look key, so a change in one of them makes the shortened texts
// again.
DashboardRowDelegate::Fonts DashboardRowDelegate::currentFonts()
{
    Fonts fonts{.name = TextStyles::bodyMedium(),
                .sub = TextStyles::bodySmall(),
                .pill = CpPill::labelFont(true),
                .initials = kit::font(11, 800),
                .letter = kit::font(15, 700)};
    fonts.name.setWeight(QFont::DemiBold);
    return fonts;
}

// Throws away the kept texts when something they were measured with has changed: the rows, the
// width, the language or the fonts. It must run before lookOf(), which indexes m_looks by row
// without a check.
void DashboardRowDelegate::refreshLookKey(int textWidth) const
{
    LookKey key{.rowsVersion = m_state.rowsVersion(),
                .textWidth = textWidth,
                .language = AppLocale::instance().code.value(),
                .fonts = currentFonts()};
    // The sizes are compared as well, so that m_looks has one entry for each row even when the key
    // is unchanged.
    if (key == m_lookKey && m_looks.size() == m_state.rows().size())
        return;
    m_lookKey = std::move(key);
    m_looks.assign(m_state.rows().size(), RowLook{});
    // The row images were drawn from the texts just dropped, so they go with them.
    m_rowPictures.clear();
}

// Shortens a row's texts and lays out its pills at the first painting, then keeps the result.
// rowIndex is the position in the state's rows, not the visible place, so one look serves the row
// wherever a search or filter puts it. The returned reference holds until refreshLookKey() next
// refills m_looks.
const DashboardRowDelegate::RowLook& DashboardRowDelegate::lookOf(int rowIndex, int textWidth) const
{
    RowLook& look = m_looks[std::size_t(rowIndex)];
    if (look.made)
        return look;
    const DashboardRow& row = m_state.rows()[std::size_t(rowIndex)];
    const Fonts& fonts = m_lookKey.fonts;
    const QFontMetrics nf(fonts.name);
    const QFontMetrics sf(fonts.sub);
    look.name = nf.elidedText(row.name, Qt::ElideRight, textWidth);
    look.sub = sf.elidedText(dashboardRowSub(row, m_zone), Qt::ElideRight, textWidth);
    if (row.codes.isEmpty()) {
        look.noAlert = sf.elidedText(Strings::of(u"cp.no_alert"_s), Qt::ElideRight, textWidth);
    } else {
        // Pills side by side while one of 40 px still fits; the last one cut to what is left.
        int x = 0;
        for (const Json& alert : cpObjects(row.raw, "alerts")) {
            const QString code = alert.contains("code") ? cpWord(&alert.at("code")) : QString();
            const QString level = alert.contains("level") ? cpWord(&alert.at("level")) : QString();
            const QString label = Strings::of(u"cp.alert."_s + code);
            const QSize size = CpPill::sizeFor(label, true);
            // In 200 px, pills of 90, 80 and 70 px start at 0 and 96; the third would start at 182
            // with 18 px left, so the row ends after two. In 230 px the third has 48 px left and
            // is cut to that.
            const int w = std::min(size.width(), textWidth - x);
            if (w < 40)
                break;
            // The box is measured from the left edge of the text and the top of the pill line.
            // paintRow() moves it into place, so the look does not depend on where the row stands.
            const QRect box(x, 0, w, size.height());
            look.pills.push_back({box, CpPill::fittedLabel(box, label, true), cpToneOf(level)});
            x += w + 6;
        }
    }
    look.made = true;
    return look;
}

// Copies the row's kept image to the list, drawing that image first through paintRow() when none
// matches. Where a copy could differ from a direct drawing, it paints straight onto the list
// instead.
void DashboardRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A row is kept as a picture only where copying it back gives the very pixels drawing it
    // would: a raster image under a whole-pixel move and a whole device pixel ratio, over the
    // list's own plain ground.
    const QRect r = option.rect;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    QPaintEngine* engine = p->paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    const QTransform t = p->deviceTransform();
    // The horizontal scale of the device transform stands for the pixel ratio. A ratio of 2 passes
    // the tests below; 1.25 is not whole, so such a row is painted directly.
    const double ratio = t.m11();
    const QBrush groundBrush = view ? view->viewport()->palette().brush(view->viewport()->backgroundRole()) : QBrush();
    // A patterned or translucent ground also rules an image out, because the image has one solid
    // ground baked in. The last test protects the unchecked lookups in shown() further down.
    const bool keepable = m_keepsPictures && view && engine && engine->type() == QPaintEngine::Raster && device
                          && device->devType() == QInternal::Image && t.type() <= QTransform::TxScale && ratio >= 1
                          && ratio == std::floor(ratio) && t.m22() == ratio && t.dx() == std::floor(t.dx())
                          && t.dy() == std::floor(t.dy()) && groundBrush.style() == Qt::SolidPattern
                          && groundBrush.color().alpha() == 255 && !r.isEmpty()
                          && index.row() < int(m_model.shown().size());
    // Every row covers its whole box, its corners on the list's ground, so that the list need
    // not lay that ground under it first.
    m_paintedRows += r;
    if (!keepable) {
        // Without a view the brush is empty and there is no ground to lay.
        if (groundBrush.style() != Qt::NoBrush)
            p->fillRect(r, groundBrush);
        paintRow(p, option, index);
        return;
    }
    // This is the width paintRow() derives from its tile: for a row from 0 to 599 both give 599 -
    // 34 - 58 = 507. It comes before the images are searched because it may empty them. A
    // different figure here would make paintRow() drop the texts and images again while a row is
    // being drawn.
    refreshLookKey(r.right() - 34 - (r.left() + 12 + kTile + 12));
    const auto* image = static_cast<const QImage*>(device);
    // What the kept images have in common. When the theme, the ground, the pixel ratio or the
    // pixel format changes, none of them fits any longer, so this is compared once here rather
    // than stored in each key.
    PictureGround ground{.theme = Palette::current().roles,
                         .ground = groundBrush.color().rgba(),
                         .pixelRatio = int(ratio),
                         .format = int(image->format())};
    if (!(ground == m_pictureGround)) {
        m_pictureGround = std::move(ground);
        m_rowPictures.clear();
    }
    const DashboardRow& row = m_model.rowAt(index.row());
    // What tells one row's image from another. The row's position in the state lets its image be
    // found again after a search has moved it, while first and last account for the rounded
    // corners; a lone row is both. The choice counts only while selecting, and the picture only
    // outside it, since that is when each is drawn.
    const PictureKey key{.row = m_model.shown()[std::size_t(index.row())],
                         .size = r.size(),
                         .first = index.row() == 0,
                         .last = index.row() == m_model.rowCount() - 1,
                         .hover = bool(option.state & QStyle::State_MouseOver),
                         .focus = bool(option.state & QStyle::State_HasFocus),
                         .selecting = m_state.selecting(),
                         .selected = m_state.selecting() && m_state.isSelected(row.token),
                         .picture = !m_state.selecting() && showsPicture(row.token)};
    // A running number that serves as a clock for finding the image used longest ago.
    ++m_paints;
    auto kept = std::find_if(m_rowPictures.begin(), m_rowPictures.end(),
                             [&key](const RowPicture& picture) { return picture.key == key; });
    if (kept == m_rowPictures.end()) {
        // The image is made in device pixels: a row of 600 by 90 at ratio 2 takes 1200 by 180.
        // Setting the ratio on it lets the drawing below go on in logical units, and taking the
        // device's own format spares a conversion at each copy.
        RowPicture made{.key = key, .image = QImage(r.size() * int(ratio), image->format()), .used = m_paints};
        made.image.setDevicePixelRatio(ratio);
        {
            // This painter has a block of its own so that it has finished with the image before
            // the image is moved into the store.
            QPainter ip(&made.image);
            // The ground the list laid under its rows, laid the way it lays it.
            ip.fillRect(QRect(QPoint(), r.size()), groundBrush);
            // A new painter starts with default settings, so it takes over those of the list's
            // painter. With the shift by the row's corner, paintRow() can use option.rect as it
            // stands and still draw from the image's top left.
            ip.setRenderHints(p->renderHints());
            ip.setFont(p->font());
            ip.setPen(p->pen());
            ip.setBrush(p->brush());
            ip.translate(-r.topLeft());
            paintRow(&ip, option, index);
        }
        // Two lists' worth of rows: what a keystroke shows and what it showed before.
        const std::size_t room = 2 * std::size_t(view->viewport()->height() / std::max(1, r.height()) + 2);
        // A viewport 700 px high with rows of 100 px has room for 2 * (7 + 2) = 18 images, and a
        // very low one still keeps 8. At the limit, the image used longest ago makes way for the
        // new one. The floor of 8 also means that the search for the oldest does not meet an empty
        // store.
        if (m_rowPictures.size() >= std::max<std::size_t>(room, 8))
            m_rowPictures.erase(
                std::min_element(m_rowPictures.begin(), m_rowPictures.end(),
                                 [](const RowPicture& a, const RowPicture& b) { return a.used < b.used; }));
        m_rowPictures.push_back(std::move(made));
        kept = std::prev(m_rowPictures.end());
    }
    kept->used = m_paints;
    p->drawImage(r.topLeft(), kept->image);
}

// Draws one row in full, on the list or into an image to keep, and restores the painter
// afterwards. Whatever it reads must also be covered by the picture key, the picture ground or the
// look key; a new input left out of them would leave old images on the screen.
void DashboardRowDelegate::paintRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Palette& palette = Palette::current();
    const DashboardRow& row = m_model.rowAt(index.row());
    const QRect r = option.rect;
    const bool first = index.row() == 0;
    const bool last = index.row() == m_model.rowCount() - 1;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // One card for every row: rounded at the top of the first and the bottom of the last.
    QPainterPath card;
    const double radius = Radii::card;
    // A middle row's card reaches one radius beyond the row at both ends, and the clip cuts the
    // rounded parts away, leaving straight sides. With a radius of 12, a middle row from 100 to
    // 190 gets a card from 88 to 202. The half pixels centre the one-pixel border on whole pixels.
    const QRectF box = QRectF(r).adjusted(0.5, first ? 0.5 : -radius, -0.5, last ? -0.5 : radius);
    card.addRoundedRect(box, radius, radius);
    p->setClipRect(r);
    p->fillPath(card, palette.surface());
    p->setPen(QPen(palette.border(), 1));
    p->drawPath(card);
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
        QColor shade = palette.ink();
        // Focus outweighs hover when a row has both, and the shade follows the card's shape so the
        // rounded corners stay clear.
        shade.setAlphaF(option.state & QStyle::State_HasFocus ? 0.06f : 0.04f);
        p->fillPath(card, shade);
    }
    // Each row after the first draws the line above itself, so none falls under the last row. It
    // begins 56 px in, past the tile, which ends 46 px from the row's left edge.
    if (!first) {
        QColor line = palette.border();
        line.setAlpha(179);
        p->fillRect(QRect(r.left() + 56, r.top(), r.width() - 56, 1), line);
    }

    // Leading: the check box while choosing, else the dossier's initial.
    const QRect lead(r.left() + 12, r.top() + 12, kTile, kTile);
    // QRect::right() is the last pixel inside the tile, hence the 1: a tile from 12 to 45 puts the
    // text at 58.
    const int textX = lead.right() + 1 + 12;
    const int textW = r.right() - 34 - textX;
    // Needed here too, because a row painted directly arrives without paint() having prepared the
    // looks and the fonts used below.
    refreshLookKey(textW);
    if (m_state.selecting()) {
        drawIcon(*p, lead, m_state.isSelected(row.token) ? u"check_box" : u"check_box_outline_blank",
                 m_state.isSelected(row.token) ? PaletteRole::accent : PaletteRole::inkMuted);
    } else if (const auto known = m_dossiers.find(row.token);
               known != m_dossiers.end() && m_pictures.contains(pictureAddress(known->second))) {
        // The dossier's avatar as the dossier list shows it: its picture, covering the tile.
        const QImage& picture = m_pictures.at(pictureAddress(known->second));
        QPainterPath clip;
        clip.addRoundedRect(QRectF(lead), 9, 9);
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->setClipPath(clip);
        // The picture is enlarged or reduced until it covers the tile, and the clip cuts the
        // overhang. One of 100 by 50 becomes 68 by 34 and is drawn 17 px further left, losing as
        // much on one side as on the other.
        const QImage scaled = picture.scaled(lead.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p->drawImage(
            QPoint(lead.x() + (lead.width() - scaled.width()) / 2, lead.y() + (lead.height() - scaled.height()) / 2),
            scaled);
        p->restore();
    } else {
        // The picture is asked for when its row is first painted. m_asked remembers the address
        // before the answer comes, so neither a repaint during the wait nor a failed load asks
        // again. The cast is there because painting is const while the fetch has to store its
        // result.
        if (known != m_dossiers.end())
            if (const QString address = pictureAddress(known->second);
                !address.isEmpty() && m_asked.insert(address).second)
                launch(fetchPicture(QPointer<DashboardRowDelegate>(const_cast<DashboardRowDelegate*>(this)), address),
                       u"dashboard avatar"_s);
        p->setPen(Qt::NoPen);
        p->setBrush(palette.accentSoft());
        p->drawRoundedRect(QRectF(lead), 9, 9);
        // A dossier of the user's list shows its avatar's initials (until its picture comes);
        // another, its name's first letter.
        const QString trimmed = row.name.trimmed();
        p->setPen(palette.accent());
        p->setFont(known != m_dossiers.end() ? m_lookKey.fonts.initials : m_lookKey.fonts.letter);
        p->drawText(lead, Qt::AlignCenter,
                    known != m_dossiers.end() ? known->second.initials()
                    : trimmed.isEmpty()       ? u"?"_s
                                              : trimmed.left(1).toUpper());
    }

    // lookOf() wants the position in the state's rows, so the visible place is translated first.
    const RowLook& look = lookOf(m_model.shown()[std::size_t(index.row())], textW);
    const Fonts& fonts = m_lookKey.fonts;
    p->setFont(fonts.name);
    p->setPen(palette.ink());
    const QFontMetrics nf(fonts.name);
    p->drawText(QRect(textX, r.top() + 12, textW, nf.height()), Qt::AlignLeft | Qt::AlignVCenter, look.name);
    const QFontMetrics sf(fonts.sub);
    p->setFont(fonts.sub);
    p->setPen(palette.inkMuted());
    const int subY = r.top() + 12 + nf.height() + 2;
    p->drawText(QRect(textX, subY, textW, sf.height()), Qt::AlignLeft | Qt::AlignVCenter, look.sub);
    const int belowY = subY + sf.height() + 6;
    // This is the same test by which lookOf() chose between the line without alerts and the pills,
    // so the part read here is the part it filled.
    if (row.codes.isEmpty()) {
        p->setPen(palette.success());
        p->drawText(QRect(textX, belowY, textW, sf.height()), Qt::AlignLeft | Qt::AlignVCenter, look.noAlert);
    } else {
        for (const RowLook::Pill& pill : look.pills)
            CpPill::paintFitted(*p, pill.box.translated(textX, belowY), pill.label, pill.tone, fonts.pill);
    }
    // The arrow lies within the 34 px that the text width leaves free at the right.
    drawIcon(*p, QRectF(r.right() - 28, r.center().y() - 9, 18, 18), u"chevron_right", PaletteRole::inkMuted);
    p->restore();
}

// ---- screen -------------------------------------------------------------------------------

ComplianceAlertsScreen::ComplianceAlertsScreen(ApiClient& api, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    setObjectName(u"ComplianceAlertsScreen"_s);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(u"cpDashBar"_s);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 8);
    auto* back = toolButton(bar, u"cpDashBack"_s, u"arrow_back", Strings::of(u"dbar.back"_s));
    // The navigator is looked up at the press, since the screen may not yet have its place under
    // one while it is being built.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->pop();
    });
    barRow->addWidget(back);
    auto* title = new QLabel(Strings::of(u"cp.dash.title"_s), bar);
    QFont tf = TextStyles::titleLarge();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    barRow->addWidget(title, 1);
    // The openers are cleared on a copy, so the screen's own options keep theirs.
    ComplianceBellHost bellHost = m_options.bell;
    bellHost.openAlerts = nullptr;
    bellHost.openLinkRequests = nullptr;
    bellHost.iconSize = 18;
    barRow->addWidget(new ComplianceBell(m_api, bellHost, bar));
    auto* reload = toolButton(bar, u"cpDashReload"_s, u"refresh", Strings::of(u"common.refresh"_s));
    connect(reload, &QToolButton::clicked, this, [this] { launch(load(), u"compliance dashboard"_s); });
    barRow->addWidget(reload);
    column->addWidget(bar);
    column->addWidget(new BarDivider(1, 0, this));

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    // The spinner has to be the first page, as showState() reaches it by index 0.
    m_stack->addWidget(centredSpinner(body));
    m_errorPage = new QWidget(body);
    new QVBoxLayout(m_errorPage);
    m_stack->addWidget(m_errorPage);
    m_content = new QWidget(body);
    m_stack->addWidget(m_content);
    column->addWidget(body, 1);

    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(24, 16, 24, 0);
    content->setSpacing(0);

    // Header: what this is, the counts, export and refresh.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* about = new QVBoxLayout;
    auto* subtitle = new QLabel(Strings::of(u"cp.dash.subtitle"_s), m_content);
    subtitle->setWordWrap(true);
    subtitle->setMaximumWidth(560);
    subtitle->setFont(TextStyles::bodySmall());
    setTextTone(subtitle, TextTone::muted);
    about->addWidget(subtitle);
    m_counts = new QLabel(m_content);
    m_counts->setObjectName(u"cpDashCounts"_s);
    QFont cf = TextStyles::bodySmall();
    cf.setWeight(QFont::DemiBold);
    m_counts->setFont(cf);
    about->addWidget(m_counts);
    header->addLayout(about, 1);
    m_export = new QToolButton(m_content);
    m_export->setObjectName(u"cpDashExport"_s);
    m_export->setText(Strings::of(u"cp.dash.export"_s));
    m_export->setToolTip(Strings::of(u"cp.dash.export"_s));
    m_export->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_export->setIcon(makeIcon(u"download", PaletteRole::ink));
    connect(m_export, &QToolButton::clicked, this, [this] { openExportMenu(); });
    header->addWidget(m_export);
    header->addSpacing(8);
    m_refresh = makeButton(u"cpDashRefresh"_s, ButtonVariant::Filled, m_content);
    m_refresh->setIcon(makeIcon(u"refresh", PaletteRole::onAccent));
    connect(m_refresh, &QPushButton::clicked, this, [this] { launch(refreshBatch(), u"compliance batch"_s); });
    header->addWidget(m_refresh);
    content->addLayout(header);
    content->addSpacing(14);

    // Search, sort, selection.
    auto* tools = new QHBoxLayout;
    tools->setSpacing(8);
    m_search = new QLineEdit(m_content);
    m_search->setObjectName(u"cpDashSearch"_s);
    m_search->setPlaceholderText(Strings::of(u"cp.dash.search"_s));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(makeIcon(u"search", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    // The search works on the rows already loaded: a keystroke changes the visible order and sends
    // no request.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.setQuery(text);
        refreshList();
    });
    tools->addWidget(m_search, 1);
    m_sort = makeButton(u"cpDashSort"_s, ButtonVariant::Outlined, m_content);
    m_sort->setIcon(makeIcon(u"sort", PaletteRole::ink));
    connect(m_sort, &QPushButton::clicked, this, [this] { openSortMenu(); });
    tools->addWidget(m_sort);
    tools->addSpacing(-4);
    m_select = toolButton(m_content, u"cpDashSelect"_s, u"checklist", Strings::of(u"cp.dash.select"_s));
    m_select->setCheckable(true);
    // The press has already flipped the button's own check mark. The state decides the new mode,
    // and updateHeader() then sets the mark to agree with it.
    connect(m_select, &QToolButton::clicked, this, [this] { setSelecting(!m_state.selecting()); });
    tools->addWidget(m_select);
    content->addLayout(tools);
    content->addSpacing(12);

    auto* chipsArea = new QScrollArea(m_content);
    chipsArea->setObjectName(u"cpDashChips"_s);
    chipsArea->setFrameShape(QFrame::NoFrame);
    chipsArea->setWidgetResizable(true);
    chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* chipsHolder = new QWidget;
    m_chips = new QHBoxLayout(chipsHolder);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(8);
    chipsArea->setWidget(chipsHolder);
    chipsArea->setFixedHeight(kit::controlHeight() + 8);
    content->addWidget(chipsArea);
    content->addSpacing(12);

    // The list, or what stands for it.
    auto* listArea = new QWidget(m_content);
    // The order of these pages counts: refreshList() shows the list itself by index 2, after the
    // two notices.
    m_listStack = new QStackedLayout(listArea);
    m_noDossier = new CpEmptyState(cpart::noDossier(), Strings::of(u"cp.dash.no_dossier_title"_s),
                                   Strings::of(u"cp.dash.no_dossier"_s), std::nullopt, false, listArea);
    m_noDossier->setObjectName(u"cpDashNoDossier"_s);
    m_listStack->addWidget(m_noDossier);
    m_noMatchHolder = new QWidget(listArea);
    new QVBoxLayout(m_noMatchHolder);
    m_noMatchHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_listStack->addWidget(m_noMatchHolder);
    auto* listPage = new QWidget(listArea);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_selectAll = makeButton(u"cpDashSelectAll"_s, ButtonVariant::Text, listPage);
    m_selectAll->setText(Strings::of(u"cp.dash.select_all"_s));
    // Choosing rows does not change which ones are visible, so new header texts and a repaint do,
    // without a model reset.
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        m_state.selectAllVisible();
        updateHeader();
        m_list->viewport()->update();
    });
    listColumn->addWidget(m_selectAll, 0, Qt::AlignLeft);
    m_model = new DashboardListModel(m_state, this);
    m_list = new DashboardList;
    m_list->setObjectName(u"cpDashList"_s);
    m_list->setModel(m_model);
    // The list must be the delegate's parent, because fetchPicture() finds the view to repaint
    // that way. The model has to exist before the delegate that reads it.
    m_list->setItemDelegate(
        new DashboardRowDelegate(m_state, *m_model, m_dossiers, Session::zoneOf(m_options.bell.session), m_list));
    m_list->setUniformItemSizes(true);
    // Rows as wide as the list whatever the window's width: laid out again when it changes.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The choice is kept in m_state. A selection held by the view would be lost at each model
    // reset, and so at every keystroke in the search.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The list lays the screen's own background itself: an opaque list repaints alone, without
    // the screen beneath it being painted first at every keystroke.
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_list->setContentsMargins(0, 0, 0, 24);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { activate(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) {
        // The keyboard's Enter; a click already came through clicked.
        if (m_list->hasFocus() && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
            activate(index.row());
    });
    m_pull = new PullToReload(
        m_list, [this] { launch(load(), u"compliance dashboard"_s); }, listPage);
    listColumn->addWidget(m_pull, 1);
    m_listStack->addWidget(listPage);
    content->addWidget(listArea, 1);

    // This already goes through refreshList(), which uses the model, the list, both stacks'
    // contents and the header buttons, so it has to follow their creation.
    setSort(m_state.sort());
    showState();
    if (m_options.loadOnStart)
        launch(load(), u"compliance dashboard"_s);
}

ComplianceAlertsScreen::~ComplianceAlertsScreen() = default;

// Reads the chips from their layout. The stretch at its end has no widget, so the cast gives null
// and it is passed over.
QList<QPushButton*> ComplianceAlertsScreen::chipButtons() const
{
    QList<QPushButton*> out;
    for (int i = 0; i < m_chips->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(m_chips->itemAt(i)->widget()))
            out << b;
    return out;
}

// Reads the dashboard and the user's dossiers, and applies both together. A dashboard that cannot
// be read leads to the failure page, whereas missing dossiers cost no more than the avatars.
QCoro::Task<void> ComplianceAlertsScreen::load()
{
    QPointer<ComplianceAlertsScreen> self(this);
    // Numbers the loads so that the latest one wins. If a second starts while the first waits,
    // m_loads is 2 and the first, holding 1, leaves without applying its answer or stopping the
    // reload sign.
    const int generation = ++m_loads;
    if (m_state.rows().empty()) {
        m_loading = true;
        showState();
    }
    // Rows already there stay in view during a reload, which the pull sign alone announces.
    m_pull->setReloading(!m_state.rows().empty());
    // A QCoro task starts running as soon as it is made, so this request travels alongside the
    // dashboard's. The client is a parameter and not a capture: the lambda object is gone after
    // this statement, while parameters live on in the coroutine.
    auto dossiersTask = [](ApiClient& api) -> QCoro::Task<std::vector<Company>> {
        try {
            co_return co_await api.companies().companies();
        } catch (const std::exception&) {
            co_return std::vector<Company>{}; // no avatars: every row shows its initial
        }
    }(m_api);
    std::optional<Json> answer;
    QString failure;
    try {
        answer = co_await m_api.compliance().complianceDashboard(m_options.firm);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Awaited after a failure too, so the avatars' records are ready whichever way the dashboard
    // request ended.
    std::vector<Company> dossiers = co_await std::move(dossiersTask);
    if (!self || generation != m_loads)
        co_return;
    m_pull->setReloading(false);
    m_dossiers.clear();
    // The pair builds its key before it takes over the record, so the token is copied while the
    // record is still whole. Of two records with the same token, the first stays.
    for (Company& c : dossiers)
        m_dossiers.emplace(c.publicToken, std::move(c));
    if (answer) {
        showAnswer(*answer);
        co_return;
    }
    m_loading = false;
    m_failure = failure;
    showState();
}

// An earlier failure has to be cleared before showState(), which looks at it first and would
// otherwise keep the failure page up.
void ComplianceAlertsScreen::showAnswer(const Json& answer)
{
    m_loading = false;
    m_state.load(answer);
    m_failure.reset();
    showState();
}

void ComplianceAlertsScreen::showState()
{
    // A failure goes before loading, and loading before the content. A failed reload therefore
    // covers rows that were loaded earlier, until a new answer clears it.
    if (m_failure) {
        showFailureOn(m_errorPage, *m_failure, [this] { launch(load(), u"compliance dashboard"_s); });
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    if (m_loading) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // The chips come before the list, which may hand the keyboard to one of them.
    m_stack->setCurrentWidget(m_content);
    rebuildChips();
    refreshList();
}

void ComplianceAlertsScreen::refreshList()
{
    // The notice of an empty list is made again, or goes, at every change: its button pressed
    // from the keyboard (every dossier shown, the search still matching none) hands the keyboard
    // to the chip now chosen. It lets go first, or hiding it would hand the keyboard to the chips'
    // first.
    QWidget* focused = QApplication::focusWidget();
    const bool onTheNotice = focused && m_noMatchHolder->isAncestorOf(focused);
    if (onTheNotice)
        focused->clearFocus();
    // The model must be refreshed before the tests below and before updateHeader(), as both go by
    // the visible rows it holds.
    m_model->refresh();
    // The list lays its new rows out now rather than at the event loop's next turn, which
    // would come after the repaint: the window would show an empty list, then the rows.
    m_list->doItemsLayout();
    // Having no dossiers differs from having none that match. In the second case the notice offers
    // a button back to all dossiers, but not when that filter is already on and the search alone
    // hides them.
    const bool noRows = m_state.rows().empty();
    if (noRows) {
        m_listStack->setCurrentWidget(m_noDossier);
    } else if (m_model->shown().empty()) {
        auto* box = m_noMatchHolder->layout();
        clearLayout(box);
        std::optional<CpEmptyState::Action> action;
        if (m_state.filter() != u"all")
            action = CpEmptyState::Action{Strings::of(u"cp.f.all"_s), [this] { setFilter(u"all"_s); }};
        auto* empty = new CpEmptyState(cpart::allClear(), Strings::of(u"cp.dash.empty_title"_s),
                                       Strings::of(u"cp.dash.empty"_s), action, false, m_noMatchHolder);
        empty->setObjectName(u"cpDashNoMatch"_s);
        box->addWidget(empty);
        m_listStack->setCurrentWidget(m_noMatchHolder);
    } else {
        m_listStack->setCurrentIndex(2);
    }
    m_selectAll->setVisible(m_state.selecting());
    updateHeader();
    // The keyboard is handed over only if nothing has taken it since the notice let go.
    if (onTheNotice && !QApplication::focusWidget())
        for (QPushButton* chip : chipButtons())
            if (chip->isChecked())
                chip->setFocus(Qt::OtherFocusReason);
}

// Sets the buttons' state at every call, but compares texts and icons with what was last set. It
// reads the visible rows from the model, so after a change of those the model's refresh() has to
// come first.
void ComplianceAlertsScreen::updateHeader()
{
    // In selection mode with nothing chosen yet, this is false and the button goes on offering to
    // refresh all.
    const bool chosen = m_state.selecting() && !m_state.selected().isEmpty();
    // Refreshing needs a visible row, whereas exporting needs a loaded one, even if the search
    // hides it.
    m_refresh->setEnabled(!m_refreshing && !m_model->shown().empty());
    m_export->setEnabled(!m_exporting && !m_state.rows().empty());
    m_select->setChecked(m_state.selecting());
    // The texts are made again only when what they say has changed: a keystroke changes none.
    const bool narrow = width() < kNarrowBelow;
    // The number chosen is -1 when none is, which no real count can equal. The language is
    // compared too, since the same counts read differently in another one.
    HeaderWords words{m_state.total(),
                      m_state.withAlerts(),
                      chosen ? m_state.selected().size() : -1,
                      m_state.selecting(),
                      m_state.sort(),
                      narrow,
                      AppLocale::instance().code.value()};
    if (words != m_headerWords) {
        m_headerWords = std::move(words);
        m_counts->setText(
            Strings::plural(u"cp.dash.count"_s, m_state.total(), {{u"count"_s, QString::number(m_state.total())}})
            + u" · "_s
            + Strings::plural(u"cp.dash.with_alerts"_s, m_state.withAlerts(),
                              {{u"count"_s, QString::number(m_state.withAlerts())}}));
        m_refresh->setText(chosen ? Strings::of(u"cp.dash.refresh_selected"_s,
                                                {{u"count"_s, QString::number(m_state.selected().size())}})
                                  : Strings::of(u"cp.dash.refresh_all"_s));
        m_select->setToolTip(Strings::of(m_state.selecting() ? u"cp.dash.cancel_select"_s : u"cp.dash.select"_s));
        m_sort->setText(narrow ? Strings::of(u"cp.sort"_s) : Strings::of(u"cp.sort."_s + m_state.sort()));
    }
    // Icons are set only when they change: a new icon lays the header out again, at every keystroke.
    const std::tuple<bool, bool, bool> look{m_refreshing, m_exporting, m_state.selecting()};
    const bool newLook = look != m_look;
    m_look = look;
    if (newLook) {
        m_refresh->setIcon(makeIcon(m_refreshing ? u"autorenew" : u"refresh", PaletteRole::onAccent));
        m_export->setIcon(makeIcon(m_exporting ? u"autorenew" : u"download", PaletteRole::ink));
        m_select->setIcon(makeIcon(m_state.selecting() ? u"close" : u"checklist", PaletteRole::ink));
    }
}

void ComplianceAlertsScreen::rebuildChips()
{
    // The chips are made again for every filter pressed and every answer read: the keyboard
    // stays on the chip of the same filter. The old chip lets go first, or hiding it would hand
    // the keyboard to the window's first control.
    QWidget* holder = m_chips->parentWidget();
    QWidget* focused = QApplication::focusWidget();
    const FocusPath place = FocusPath::capture(holder);
    if (!place.isEmpty())
        focused->clearFocus();
    clearLayout(m_chips);
    for (const DashboardChip& chip : m_state.chips()) {
        auto* b = makeButton(u"cpChip_"_s + chip.filter, chip.selected ? ButtonVariant::Filled : ButtonVariant::Tonal);
        b->setText(chip.label);
        b->setCheckable(true);
        b->setChecked(chip.selected);
        // The handler keeps its own copy of the filter, because the chip it came from lasts no
        // longer than the loop.
        const QString filter = chip.filter;
        connect(b, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
        m_chips->addWidget(b);
    }
    m_chips->addStretch(1);
    showAddedNow(m_chips);
    // A chip whose filter is gone (its count fell to none) hands the keyboard to the chip of the
    // filter now shown.
    if (!place.isEmpty() && !place.restore(holder))
        for (QPushButton* chip : chipButtons())
            if (chip->isChecked())
                chip->setFocus(Qt::OtherFocusReason);
}

// The chips are rebuilt first: when the keyboard was on the empty-list notice, refreshList() looks
// for the checked chip, which must already be that of the new filter.
void ComplianceAlertsScreen::setFilter(const QString& filter)
{
    m_state.setFilter(filter);
    rebuildChips();
    refreshList();
}

void ComplianceAlertsScreen::setSort(const QString& sort)
{
    m_state.setSort(sort);
    refreshList();
}

// A repaint would not be enough here, as refreshList() also shows or hides the button that selects
// all.
void ComplianceAlertsScreen::setSelecting(bool on)
{
    m_state.setSelecting(on);
    refreshList();
}

// A click or Enter toggles the row in selection mode and opens its dossier otherwise. A place
// outside the visible rows, such as the -1 of an invalid index, is ignored.
void ComplianceAlertsScreen::activate(int visibleIndex)
{
    if (visibleIndex < 0 || visibleIndex >= int(m_model->shown().size()))
        return;
    // The token is copied, so it stays valid when a later load replaces the rows.
    const QString token = m_model->rowAt(visibleIndex).token;
    if (m_state.selecting()) {
        m_state.toggle(token);
        updateHeader();
        m_list->viewport()->update();
        return;
    }
    launch(open(token), u"compliance dossier"_s);
}

// Opens the dossier through whichever entry is registered, waits for it, and then reads the list
// again. Without a navigator, a token or a fitting entry it ends with no reload.
QCoro::Task<void> ComplianceAlertsScreen::open(QString token)
{
    Navigator* nav = Navigator::of(this);
    if (!nav || token.isEmpty())
        co_return;
    QPointer<ComplianceAlertsScreen> self(this);
    // The phone layout has a compliance page of its own; it needs the dossier's record, so a
    // dossier missing from the user's list opens in the workspace there too.
    const auto* phonePage = FeatureRegistry::find<PhoneCompliancePageEntry>(this);
    // The lookup comes before the token is moved away in the second branch.
    const auto known = m_dossiers.find(token);
    if (phonePage && phonePage->open && known != m_dossiers.end()) {
        co_await phonePage->open(this, m_api, known->second, m_options.bell.session);
    } else if (const auto* opener = FeatureRegistry::find<DossierOpener>(this)) {
        DossierOpening opening{
            .dossier = DossierToken{std::move(token)}, .tab = u"compliance"_s, .search = std::nullopt};
        co_await opener->open(this, m_api, {.sessions = m_options.bell.sessions, .offline = m_options.bell.offline},
                              std::move(opening));
    } else {
        co_return;
    }
    if (self)
        co_await self->load();
}

// Has the state's target dossiers checked again, one request after another, and stops at the first
// that fails. Answers merged before that point stay in the list.
QCoro::Task<void> ComplianceAlertsScreen::refreshBatch()
{
    const QStringList targets = m_state.batchTargets();
    if (targets.isEmpty() || m_refreshing)
        co_return;
    QPointer<ComplianceAlertsScreen> self(this);
    // Set before the first wait, so a second press during the run finds it and leaves.
    m_refreshing = true;
    updateHeader();
    std::int64_t refreshed = 0;
    std::int64_t queued = 0;
    std::optional<QString> refused;
    bool unsure = false;
    // The service checks at most 200 dossiers a request: the rest go in the requests after.
    for (const QStringList& batch : ComplianceDashboard::batches(targets)) {
        std::optional<Json> answer;
        try {
            answer = co_await m_api.compliance().refreshComplianceBatch(batch);
        } catch (const ApiException& e) {
            // This handler leaves unsure false: the message is shown and no new load follows.
            refused = e.message;
        } catch (const std::exception& e) {
            // An answer the screen cannot read: the dossiers may have been checked, so the
            // list is read again after saying so.
            refused = failureText(e);
            unsure = true;
        }
        // Tested after each request, before the state is touched, since the screen may have closed
        // during any of them.
        if (!self)
            co_return;
        if (!answer)
            break;
        const Json& data = answer->contains("data") ? answer->at("data") : Json::array();
        m_state.replaceRefreshed(data);
        // The counts add up over the requests, and a missing one counts as 0. For 450 targets sent
        // as 200, 200 and 50, answers of 180, 190 and 50 refreshed with 20, 10 and 0 queued end in
        // a message of 420 and 30.
        refreshed += answer->contains("refreshed") ? json::int_(&answer->at("refreshed")) : 0;
        queued += answer->contains("queued") ? json::int_(&answer->at("queued")) : 0;
    }
    // Cleared before refreshList(), whose header update can then enable the button again and give
    // it back its usual icon.
    m_refreshing = false;
    if (refused) {
        MessageBar::show(this, *refused, kErrorBarColour, 6s);
        refreshList();
        if (unsure)
            co_await load();
        co_return;
    }
    // Selection mode ends once all requests have succeeded. After a refusal it stays on, so the
    // user need not enter it again to retry.
    m_state.setSelecting(false);
    refreshList();
    MessageBar::show(this,
                     Strings::plural(u"cp.dash.batch_done"_s, refreshed,
                                     {{u"done"_s, QString::number(refreshed)}, {u"queued"_s, QString::number(queued)}}),
                     kSavedBarColour, 5s);
    co_await load();
}

// The service makes the file from the filter, the search and the order; the rows chosen in
// selection mode are not sent. Nothing happens while another export runs or when no dossier is
// loaded.
QCoro::Task<void> ComplianceAlertsScreen::exportAs(QString format)
{
    if (m_exporting || m_state.rows().empty())
        co_return;
    QPointer<ComplianceAlertsScreen> self(this);
    m_exporting = true;
    updateHeader();
    try {
        const DownloadedFile file = co_await m_api.compliance().downloadComplianceExport(
            m_state.filter(), m_options.firm, format, m_state.query(), m_state.sort());
        // An empty file is turned into an error, so the user is told of it instead of being asked
        // to save nothing.
        if (file.bytes.isEmpty())
            throw ApiException(Strings::of(u"cp.dash.export"_s));
        // The export counts as running until saving has ended as well, which keeps its button
        // disabled meanwhile.
        if (self)
            co_await saveFileWithFeedback(self, file.fileName, file.bytes);
    } catch (...) {
        if (self)
            showSaveError(self, std::current_exception());
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, because the handler above lets no exception
    // through. Otherwise one failed export would block those after it.
    m_exporting = false;
    updateHeader();
}

void ComplianceAlertsScreen::openSortMenu()
{
    // popup() returns at once, so the menu has to live on the heap; it deletes itself when closed.
    // Being built at each opening, it marks the order now in force.
    auto* menu = new QMenu(this);
    menu->setObjectName(u"cpDashSortMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTip(Strings::of(u"cp.sort"_s));
    // Each word serves both as the value given to setSort() and as the end of the key of its
    // label.
    for (const QString& sort : {u"severity"_s, u"name"_s, u"checked"_s}) {
        QAction* a = menu->addAction(Strings::of(u"cp.sort."_s + sort));
        a->setCheckable(true);
        a->setChecked(sort == m_state.sort());
        connect(a, &QAction::triggered, this, [this, sort] { setSort(sort); });
    }
    menu->popup(m_sort->mapToGlobal(QPoint(0, m_sort->height())));
}

void ComplianceAlertsScreen::openExportMenu()
{
    // exportAs() makes the same test again, since the state may change between opening the menu
    // and choosing from it.
    if (m_exporting || m_state.rows().empty())
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(u"cpDashExportMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* csv = menu->addAction(makeIcon(u"table_chart", PaletteRole::ink), Strings::of(u"cp.dash.export_csv"_s));
    connect(csv, &QAction::triggered, this, [this] { launch(exportAs(u"csv"_s), u"compliance export"_s); });
    QAction* pdf = menu->addAction(makeIcon(u"picture_as_pdf", PaletteRole::ink), Strings::of(u"cp.dash.export_pdf"_s));
    connect(pdf, &QAction::triggered, this, [this] { launch(exportAs(u"pdf"_s), u"compliance export"_s); });
    menu->popup(m_export->mapToGlobal(QPoint(0, m_export->height())));
}

} // namespace kv
