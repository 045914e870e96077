/*
 * Finds the address of an import's file and shows the file as a PDF, a zoomable picture or a
 * fallback card. The first show starts resolve(), which goes on to showResolved() or
 * showFallback(); each result replaces the spinner through setContent(). The two coroutines hold a
 * guarded pointer to the widget, because it may be destroyed while they wait. Once resolved, the
 * address stays in m_url, which both the viewers and the card's open button read.
 */
#include "features/imports/ui/import_review_preview.h"
#include "features/imports/ui/import_status_parts.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/pdf_view.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/document_imports.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/file_saver.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Pictures of imports may be large photographs: a wider cap than the interface's images.
constexpr qint64 kPreviewImageBytes = 26'214'400;
constexpr int kPreviewFallbackIcon = 48;

} // namespace

ImportPreviewPicture::ImportPreviewPicture(QImage image, QWidget* parent)
    : QScrollArea(parent), m_image(std::move(image))
{
    setObjectName(u"previewImage"_s);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::StrongFocus);
    // The label keeps the size relayout() gives it; a resizable widget would be stretched to the
    // viewport and could not be panned by the scroll bars.
    setWidgetResizable(false);
    m_label = new QLabel(this);
    m_label->setObjectName(u"previewPicture"_s);
    setWidget(m_label);
    relayout();
}

void ImportPreviewPicture::setZoom(double zoom)
{
    // Steps past the ends stop there: 4.5 * 1.25 = 5.625 becomes 5, and 1 * 0.8 becomes 1.
    const double clamped = std::clamp(zoom, 1.0, maxZoom);
    if (qFuzzyCompare(clamped, m_zoom))
        return;
    m_zoom = clamped;
    relayout();
}

QSize ImportPreviewPicture::shownSize() const { return m_shown; }

void ImportPreviewPicture::relayout()
{
    if (m_image.isNull())
        return;
    // The 8 pixel allowance keeps a fitted picture clear of the scroll bars, and the 64 pixel
    // floor gives a usable size before the area has been laid out.
    const QSize room = (viewport()->size() - QSize(8, 8)).expandedTo(QSize(64, 64));
    // This also enlarges small pictures. With a viewport of 408 x 308 the room is 400 x 300, so a
    // 2000 x 1000 image fits at 400 x 200 and zoom 2 shows it at 800 x 400.
    const QSize fitted = m_image.size().scaled(room, Qt::KeepAspectRatio);
    const QSize target(qRound(fitted.width() * m_zoom), qRound(fitted.height() * m_zoom));
    // Smooth scaling of a large photograph is costly, so a resize that leaves the target unchanged
    // does no work.
    if (target == m_shown)
        return;
    m_shown = target;
    // Scaled from the full image each time, not from the pixmap on screen, so zooming out and in
    // again loses no detail.
    m_label->setPixmap(QPixmap::fromImage(m_image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_label->resize(target);
}

void ImportPreviewPicture::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void ImportPreviewPicture::wheelEvent(QWheelEvent* event)
{
    // Without Ctrl the wheel keeps its normal scrolling, which pans a zoomed picture.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // The vertical delta is zero for a purely horizontal movement: the zoom stays, yet the event
    // is still accepted. The factors 1.25 and 0.8 undo each other, so one notch in and one out
    // returns to the same zoom.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        setZoom(m_zoom * (delta > 0 ? 1.25 : 0.8));
    event->accept();
}

void ImportPreviewPicture::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so the bare key zooms in too.
    case Qt::Key_Equal:
        setZoom(m_zoom * 1.25);
        break;
    case Qt::Key_Minus:
        setZoom(m_zoom * 0.8);
        break;
    case Qt::Key_0:
        setZoom(1.0);
        break;
    default:
        QScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ImportPreviewPicture::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Any zoom above the fit goes back to 1, even 1.25; only a fitted picture goes to 2.
    setZoom(m_zoom > 1.0 ? 1.0 : 2.0);
    event->accept();
}

// Only the spinner is put up here; no request is made until the widget is first shown.
ImportReviewPreview::ImportReviewPreview(ApiClient& api, DossierToken companyToken, DocumentImport imp, QWidget* parent)
    : QWidget(parent), m_api(api), m_token(std::move(companyToken)), m_import(std::move(imp))
{
    setObjectName(u"importPreview"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    followTheme(this, [this] {
        applyStyle(this, {StyleRule(QStringLiteral("#importPreview"))
                              .background(Palette::current().background())
                              .radius(Radii::control)});
    });
    m_stack = new QStackedLayout(this);
    auto* spinner = new Spinner();
    spinner->setParent(this);
    auto* holder = new QWidget(this);
    auto* centre = new QVBoxLayout(holder);
    centre->addStretch(1);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    centre->addStretch(1);
    setContent(holder);
}

void ImportReviewPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again each time the widget is hidden and shown, so the flag keeps the file
    // from being resolved twice. It is not cleared on failure either.
    if (m_started)
        return;
    m_started = true;
    launch(resolve(), u"import preview"_s);
}

void ImportReviewPreview::setContent(QWidget* content)
{
    if (m_content) {
        // Removing a widget from the layout does not delete it, hence the deleteLater(), which
        // also lets a handler still running in the old content finish.
        m_stack->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    m_stack->addWidget(content);
    m_stack->setCurrentWidget(content);
}

QCoro::Task<void> ImportReviewPreview::resolve()
{
    // Taken before the first wait; after it, no member may be touched until this pointer has been
    // checked.
    QPointer<ImportReviewPreview> self(this);
    std::optional<QString> url;
    try {
        QString address = m_import.fileUrl.value_or(QString());
        // An absent address and an empty one are treated alike.
        if (address.isEmpty())
            address = m_api.documentImports().documentImportFileUrl(m_token, m_import.id);
        QString resolved = co_await m_api.previewUrl(m_token, address);
        url = std::move(resolved);
    } catch (const std::exception&) {
        // An exception ends up on the same path as an empty answer, after the check that the
        // widget still exists.
        url.reset();
    }
    if (!self)
        co_return;
    if (!url || url->isEmpty()) {
        // m_url stays unset on this path, so the card has no open button.
        m_failed = true;
        qCDebug(lcUi).noquote() << "importPreview failed";
        showFallback(u"preview.resolve_failed"_s);
        co_return;
    }
    // Must be set before showResolved(), which dereferences it.
    m_url = url;
    showResolved();
}

void ImportReviewPreview::showResolved()
{
    if (m_import.kind == u"pdf"_s) {
        QPointer<ImportReviewPreview> self(this);
        // The callback must return a widget, so it gives an empty one if the preview is already
        // gone when it runs.
        setContent(buildPdfView(*m_url, [self]() -> QWidget* {
            if (!self)
                return new QWidget;
            auto* fallback = new QLabel(Strings::of(u"preview.unavailable"_s));
            fallback->setTextFormat(Qt::PlainText);
            fallback->setAlignment(Qt::AlignCenter);
            fallback->setObjectName(u"previewUnavailable"_s);
            return fallback;
        }));
        qCDebug(lcUi).noquote() << "importPreview pdf";
        return;
    }
    if (m_import.kind == u"image"_s) {
        launch(loadImage(), u"import preview image"_s);
        return;
    }
    // Kinds other than PDF and image get the card, with its open button since the address is
    // known.
    showFallback(u"imports.no_preview"_s);
}

QCoro::Task<void> ImportReviewPreview::loadImage()
{
    QPointer<ImportReviewPreview> self(this);
    // The download is capped at 26,214,400 bytes, which is 25 MiB.
    const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(QUrl(*m_url), kPreviewImageBytes);
    if (!self)
        co_return;
    // Covers both no result and a null image. m_failed stays false, as it records only an address
    // that could not be resolved.
    if (!image || image->isNull()) {
        showFallback(u"preview.unavailable"_s);
        co_return;
    }
    setContent(new ImportPreviewPicture(*image, this));
    qCDebug(lcUi).noquote() << "importPreview image";
}

void ImportReviewPreview::showFallback(const QString& messageKey)
{
    auto* box = new QWidget(this);
    box->setObjectName(u"previewFallback"_s);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    const QString icon = importKindIcon(m_import.kind).toString();
    auto* iconLabel = new QLabel(box);
    setIconPixmap(iconLabel, icon, PaletteRole::inkMuted, kPreviewFallbackIcon);
    column->addWidget(iconLabel, 0, Qt::AlignCenter);
    QFont bold = TextStyles::bodyMedium();
    bold.setBold(true);
    auto* name = new QLabel(m_import.originalName, box);
    // The file name is shown literally; left to detect the format, a label could render a name
    // containing tags as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setFont(bold);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    column->addWidget(name);
    auto* message = new QLabel(Strings::of(messageKey), box);
    message->setObjectName(u"previewMessage"_s);
    message->setTextFormat(Qt::PlainText);
    message->setFont(TextStyles::bodySmall());
    message->setAlignment(Qt::AlignCenter);
    setTextTone(message, TextTone::muted);
    column->addWidget(message);
    if (m_url) {
        auto* open = makeButton(u"previewOpen"_s, ButtonVariant::Outlined, box);
        open->setText(Strings::of(u"preview.open_new_tab"_s));
        // The handler captures its own copy, so a click does not depend on m_url.
        const QString url = *m_url;
        connect(open, &QPushButton::clicked, this, [url] { FileSaver::instance().openUrl(QUrl(url)); });
        column->addWidget(open, 0, Qt::AlignCenter);
    }
    column->addStretch(1);
    setContent(box);
}

} // namespace kv
