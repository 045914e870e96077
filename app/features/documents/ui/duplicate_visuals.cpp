/*
 * Draws and opens the visual parts used when duplicates are compared: the merge menu, the level
 * tile and the thumbnail of a side's file. A thumbnail starts loading in its constructor, paints
 * an icon until a picture has been decoded, and opens the file on a click. Network work runs in
 * launched coroutines that hold guarded pointers to widgets and test them after waiting. The menu
 * and the picture dialog do not call back; they close their own navigator route, and the menu
 * passes the chosen strategy along as the route's result.
 */
#include "features/documents/ui/duplicate_visuals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/image_decode.h"
#include "kit/controls/kit_style.h"
#include "kit/dialogs/document_preview.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/document_imports.h"
#include "services/endpoints/history.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Thumbnails are small: a picture larger than this per side is refused before decoding.
constexpr ImageDecodeLimits kThumbLimits{4096, 64};

// The missing file is tested first, so a side without one gets the plain icon whatever its kind
// says. An unknown kind ends at the same icon.
QString thumbIconFor(const DuplicateSide& side)
{
    if (!side.hasFile)
        return u"insert_drive_file"_s;
    if (side.kind == u"pdf")
        return u"picture_as_pdf"_s;
    if (side.kind == u"image")
        return u"image"_s;
    if (side.kind == u"xml")
        return u"code"_s;
    if (side.kind == u"zip")
        return u"archive"_s;
    return u"insert_drive_file"_s;
}

// The bytes of a preview address: fetched (and kept by the offline layer), else what it kept.
QCoro::Task<std::optional<QByteArray>> thumbBytes(ApiClient& api, QString address)
{
    std::optional<QByteArray> bytes = co_await api.history().previewBytes(address, address);
    // An empty answer is treated like a missing one, so the kept copy gets its chance in both
    // cases.
    if (!bytes || bytes->isEmpty()) {
        std::optional<QByteArray> kept = co_await api.history().localPreviewBytes(address);
        bytes = std::move(kept);
    }
    // Callers test only whether there is a value, so an empty array must not pass as a picture.
    if (bytes && bytes->isEmpty())
        bytes.reset();
    co_return bytes;
}

// An address the viewer can load for a side: a document's file goes through the service's
// preview address; an import's own file address is used as it is.
QCoro::Task<QString> thumbResolve(ApiClient& api, DossierToken token, DuplicateSide side)
{
    // Only a side that has an import id and is also unvalidated takes the import path below. An
    // import id without that flag is still resolved through its file address here.
    if (!side.importId || !side.unvalidated) {
        QString resolved = co_await api.previewUrl(token, side.fileUrl.value_or(QString()));
        co_return resolved;
    }
    if (side.fileUrl && !side.fileUrl->isEmpty())
        co_return *side.fileUrl;
    // Without a stored address the one built from the import id is used, and unlike a stored one
    // it still passes through previewUrl.
    const QString own = api.documentImports().documentImportFileUrl(token, *side.importId);
    QString resolved = co_await api.previewUrl(token, own);
    co_return resolved;
}

// The picture of an image file, fitted into a dialog with a close button.
class ThumbPictureView : public QWidget {
public:
    // Without an image the dialog still opens and says that the preview is unavailable, so a click
    // on the thumbnail does not go unanswered.
    explicit ThumbPictureView(std::optional<QImage> image)
    {
        setObjectName(u"duplicatePicture"_s);
        setAttribute(Qt::WA_StyledBackground, true);
        // The palette is read inside the callback, so a theme change brings the new surface colour
        // and not the one from construction.
        followTheme(this, [this] {
            applyStyle(this, {StyleRule(u"#duplicatePicture"_s).background(Palette::current().surface()).radius(12)});
        });
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        auto* close = new QToolButton(this);
        close->setObjectName(u"close"_s);
        close->setIcon(makeIcon(u"close", PaletteRole::inkMuted));
        close->setAutoRaise(true);
        close->setToolTip(Strings::of(u"preview.close"_s));
        // Closing goes through the navigator's route, because the dialog was opened by the
        // navigator and its caller is waiting for that route to end.
        connect(close, &QToolButton::clicked, this, [this] {
            if (Navigator* nav = Navigator::of(this))
                if (Route* route = nav->routeOf(this))
                    route->close();
        });
        column->addWidget(close, 0, Qt::AlignRight);
        auto* picture = new QLabel(this);
        picture->setObjectName(u"picture"_s);
        picture->setAlignment(Qt::AlignCenter);
        if (image) {
            // Fits the picture into 900 by 640 with its proportions kept: 1800 by 640 becomes 900
            // by 320. A smaller picture is enlarged, so 450 by 320 fills the whole area.
            picture->setPixmap(
                QPixmap::fromImage(image->scaled(900, 640, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        } else {
            picture->setTextFormat(Qt::PlainText);
            picture->setText(Strings::of(u"preview.unavailable"_s));
        }
        column->addWidget(picture, 1);
    }
};

constexpr int kDupMenuWidth = 360;
constexpr int kDupMenuRow = 48;

QLabel* dupMenuLabel(const QString& text, const QFont& font, QWidget* parent, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setObjectName(name);
    // The label lies on a menu entry and must let clicks through to it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Matches the strategy names sent to the service; one that is not listed falls back to the general
// merge icon.
QString dupStrategyIcon(const QString& strategy)
{
    if (strategy == u"attach_file")
        return u"attach_file"_s;
    if (strategy == u"fill_missing")
        return u"checklist"_s;
    if (strategy == u"replace_data")
        return u"swap_horiz"_s;
    if (strategy == u"replace_file")
        return u"upload"_s;
    return u"merge_type"_s;
}

// An entry of the merge menu: a button laid out with an icon and one or two lines of text,
// as wide as those need (a plain button's size would ignore them).
class DupMenuEntry : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override
    {
        const QSize inner = layout() ? layout()->sizeHint() : QPushButton::sizeHint();
        // The upper bound is the panel's 360 less the column's margins of 6 on both sides, so 348.
        // A content width of 200 becomes 280, 320 stays, and 500 is cut to 348; the height never
        // falls below 48.
        return {std::clamp(inner.width(), 280, kDupMenuWidth - 12), std::max(inner.height(), kDupMenuRow)};
    }
    // Equal to the preferred size, so the layout cannot squeeze an entry with two lines of text.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

void traceDuplicatePlace(QWidget* widget, const QString& what) { tracePlace(widget, u"duplicates place "_s + what); }

// The merge menu: one entry per option, under the merge button in the window's overlay.
QWidget* duplicateMergeMenu(const std::vector<MergeOption>& options)
{
    // Made without a parent; the caller hands it to the navigator's popup. Its colours are read
    // once here, for the short time the menu is open.
    auto* panel = new QWidget;
    panel->setObjectName(u"mergeMenu"_s);
    panel->setAttribute(Qt::WA_StyledBackground, true);
    applyStyle(panel, {StyleRule(u"#mergeMenu"_s)
                           .background(Palette::current().surface())
                           .border(Palette::current().border())
                           .radius(10)});
    panel->setMaximumWidth(kDupMenuWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    for (const MergeOption& option : options) {
        auto* entry = new DupMenuEntry(panel);
        entry->setObjectName(u"merge-option-"_s + option.strategy);
        setButtonVariant(entry, ButtonVariant::Text);
        // An unavailable option stays in the menu, disabled and with its reason as a second line,
        // instead of disappearing.
        entry->setEnabled(option.available);
        entry->setMinimumHeight(kDupMenuRow);
        entry->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(12, 4, 12, 4);
        row->setSpacing(10);
        PaletteRole role = option.available ? PaletteRole::accent : PaletteRole::inkMuted;
        // Replacing the data is marked in the error colour when it can be chosen; unavailable, it
        // is muted like the other options.
        if (option.available && option.strategy == u"replace_data")
            role = PaletteRole::error;
        auto* icon = new QLabel(entry);
        icon->setPixmap(makeIcon(dupStrategyIcon(option.strategy), role).pixmap(20, 20));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel* text = dupMenuLabel(mergeStrategyLabel(option), TextStyles::bodyMedium(), entry, u"optionLabel"_s);
        if (!option.available)
            setTextTone(text, TextTone::muted);
        texts->addWidget(text);
        if (!option.available) {
            QLabel* reason =
                dupMenuLabel(mergeUnavailableReason(option), TextStyles::labelSmall(), entry, u"optionReason"_s);
            setTextTone(reason, TextTone::muted);
            texts->addWidget(reason);
        }
        row->addLayout(texts, 1);
        entry->setAccessibleName(mergeStrategyLabel(option));
        // The strategy is copied into the handler because the options vector need not outlive this
        // function. The string becomes the popup's answer, from which the duplicates section
        // starts the merge.
        QObject::connect(entry, &QPushButton::clicked, entry, [entry, strategy = option.strategy] {
            if (Navigator* nav = Navigator::of(entry))
                if (Route* route = nav->routeOf(entry))
                    route->close(QVariant(strategy));
        });
        traceDuplicatePlace(entry, entry->objectName());
        column->addWidget(entry);
    }
    return panel;
}

PaletteRole duplicateToneRole(DuplicateLevelTone tone)
{
    // Any tone other than error is shown as a warning.
    return tone == DuplicateLevelTone::error ? PaletteRole::error : PaletteRole::warning;
}


DuplicateLevelTile::DuplicateLevelTile(PaletteRole role, QWidget* parent) : QWidget(parent), m_role(role)
{
    setObjectName(u"levelTile"_s);
    setFixedSize(40, 40);
}

void DuplicateLevelTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor colour = roleColour(Palette::current(), m_role);
    // The background is the icon's own colour at 12 percent opacity, so the two match in any
    // theme.
    p.setBrush(kit::withAlpha(colour, 0.12));
    p.drawRoundedRect(rect(), 10, 10);
    // An inset of 9 on each side of the 40 pixel tile leaves 22 by 22 for the icon.
    drawIcon(p, QRectF(rect()).adjusted(9, 9, -9, -9), u"difference", colour);
}

DuplicateThumbnail::DuplicateThumbnail(ApiClient& api, DossierToken companyToken, DuplicateSide side, QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(companyToken)), m_side(std::move(side))
{
    setObjectName(u"fileTile"_s);
    setFixedSize(86, 108);
    // The hand cursor and the tooltip use the same test as the click, so the tile does not promise
    // a preview it cannot open.
    if (opens()) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(Strings::of(u"imports.duplicate.open_preview"_s));
    }
    startLoad();
}

bool DuplicateThumbnail::opens() const
{
    // An import id is enough without an address, since open can build the file's address from it.
    return m_side.hasFile && ((m_side.fileUrl && !m_side.fileUrl->isEmpty()) || m_side.importId.has_value());
}

void DuplicateThumbnail::startLoad()
{
    // The thumbnail address comes first, and an image file can stand in for its own thumbnail.
    // Other kinds without a thumbnail load nothing and keep their icon.
    QString address;
    if (m_side.thumbnailUrl && !m_side.thumbnailUrl->isEmpty())
        address = *m_side.thumbnailUrl;
    else if (m_side.kind == u"image" && m_side.fileUrl && !m_side.fileUrl->isEmpty())
        address = *m_side.fileUrl;
    if (address.isEmpty())
        return;
    m_loading = true;
    QPointer<DuplicateThumbnail> self(this);
    ApiClient* api = &m_api;
    launch(
        [self, api, address]() -> QCoro::Task<void> {
            std::optional<QByteArray> bytes = co_await thumbBytes(*api, address);
            // The widget may have been deleted during the download; the coroutine holds it through
            // a QPointer for this test.
            if (!self)
                co_return;
            self->m_loading = false;
            if (bytes)
                self->m_image = decodeImageCapped(*bytes, kThumbLimits);
            // The picture is drawn only in paintEvent, so without this call the icon would stay
            // until some other repaint.
            self->update();
        },
        u"duplicate thumbnail"_s);
}

void DuplicateThumbnail::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the border's one pixel line falls on whole pixels and is
    // not cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    p.fillPath(clip, palette.surfaceAlt());
    if (m_image) {
        p.save();
        p.setClipPath(clip);
        // Scaled to cover the whole 86 by 108 tile, with the excess cut off by the clip. A 200 by
        // 200 picture becomes 108 by 108 and starts at x = -11, losing 11 pixels on each side; a
        // 100 by 200 page becomes 86 by 172 and keeps its top.
        const QImage scaled = m_image->scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPointF((width() - scaled.width()) / 2.0, 0), scaled);
        if (m_side.pdfGenerated) {
            // Takes the lowest 16 pixels, from 92 to 108. It is drawn while the clip is still set,
            // so it follows the rounded corners.
            const QRectF strip(0, height() - 16, width(), 16);
            p.fillRect(strip, tone::shade(140 / 255.0));
            p.setPen(tone::onTone());
            p.setFont(kit::font(9));
            p.drawText(strip, Qt::AlignCenter, Strings::of(u"imports.duplicate.rendered_pdf"_s));
        }
        p.restore();
    } else {
        const PaletteRole role = m_side.hasFile ? PaletteRole::accent : PaletteRole::inkMuted;
        // The icon is centred at x = 27 and ends at y = 58, above the text that starts at 64.
        drawIcon(p, QRectF(width() / 2.0 - 16, 26, 32, 32), thumbIconFor(m_side), role);
        p.setPen(palette.inkMuted());
        p.setFont(kit::font(10));
        p.drawText(QRectF(4, 64, width() - 8, 36), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   Strings::of(m_side.hasFile ? u"imports.duplicate.open_preview"_s : u"imports.duplicate.no_file"_s));
    }
    // The border is drawn last, after the clip is lifted, so that the picture does not cover it.
    p.setPen(QPen(palette.border(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 8, 8);
}

void DuplicateThumbnail::mouseReleaseEvent(QMouseEvent* event)
{
    // The release has to happen inside the tile, so pressing and then dragging off cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && opens())
        open();
    QWidget::mouseReleaseEvent(event);
}

void DuplicateThumbnail::open()
{
    if (!m_side.hasFile)
        return;
    QPointer<DuplicateThumbnail> self(this);
    ApiClient* api = &m_api;
    const DossierToken token = m_token;
    const DuplicateSide side = m_side;
    // The dialogs are tied to the window and not to this thumbnail, so the file can still open if
    // the tile is rebuilt during the wait.
    QWidget* context = window();
    QPointer<QWidget> view(context);
    launch(
        [view, api, token, side]() -> QCoro::Task<void> {
            if (side.kind == u"image") {
                QString address;
                try {
                    address = co_await thumbResolve(*api, token, side);
                } catch (...) {
                    // If resolving fails, the side's own address is tried as it is; with none, the
                    // test below ends the attempt.
                    address = side.fileUrl.value_or(QString());
                }
                if (!view || address.isEmpty())
                    co_return;
                std::optional<QByteArray> bytes = co_await thumbBytes(*api, address);
                if (!view)
                    co_return;
                // Decoded without the thumbnail limits, so the function's default limits apply to
                // the large view. Missing bytes give no image, and the dialog then shows its text.
                std::optional<QImage> image = bytes ? decodeImageCapped(*bytes) : std::nullopt;
                Navigator* nav = Navigator::of(view);
                // Tested before the view is created, so no dialog widget is left without an owner.
                if (!nav)
                    co_return;
                DialogOptions options;
                options.name = u"duplicatePicture"_s;
                co_await nav->showDialog(new ThumbPictureView(std::move(image)), options);
                co_return;
            }
            // The other kinds start from the unresolved address, built from the import id when the
            // side has none.
            QString address = side.fileUrl.value_or(QString());
            if (address.isEmpty() && side.importId)
                address = api->documentImports().documentImportFileUrl(token, *side.importId);
            if (address.isEmpty() || !view)
                co_return;
            // These two kinds are not shown in the preview; their address is passed on to be
            // opened outside of it.
            if (side.kind == u"xml" || side.kind == u"zip") {
                FileSaver::instance().openUrl(QUrl(address));
                co_return;
            }
            // The preview receives this function along with the address, so it can ask for a
            // loadable address itself. The function captures copies, because it is moved out of
            // this coroutine.
            PreviewUrlResolver resolve = [api, token, side]() -> QCoro::Task<QString> {
                QString resolved = co_await thumbResolve(*api, token, side);
                co_return resolved;
            };
            co_await showDocumentPreview(view, api->history(), side.subtitle, address, std::move(resolve), side.title);
        },
        u"duplicate file"_s);
}

} // namespace kv
