/*
 * Reads or downloads a PDF, hands the bytes to QPdfDocument and shows either its pages or the
 * caller's fallback. The first showEvent() starts load(), which gets the bytes, passes them to
 * open() and ends in showPages() or fail(); both set m_state before they emit stateChanged. The
 * loading coroutine can outlive the widget, so after a wait it checks a QPointer before it touches
 * members. Timeout and size cap are copied when loading starts, so they must be set before the
 * view is first shown.
 */
#include "kit/dialogs/pdf_view.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPdfDocument>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <QCoro/QCoroSignal>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "kit/controls/kit_style.h"
#include "kit/controls/remote_image.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kPageGap = 10;
// Hops 0 to 3 make at most four requests; a redirect in answer to the fourth ends in "too many
// redirects".
constexpr int kMaxRedirects = 3;
constexpr int kToolMargin = 10;
constexpr int kToolSize = 28;

// The bytes at `url`, or a failure: refused address, network or HTTP failure, silence longer than
// `timeout`, more than `maxBytes`. The manager is the download's own: no cookies, no token.
QCoro::Task<QByteArray> fetchBytes(QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes)
{
    QNetworkAccessManager network;
    // Redirects are followed by the loop below, not by Qt, so that each target passes isAllowed()
    // like the first address.
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        if (!RemoteImageLoader::isAllowed(url))
            throw std::runtime_error("refused address");
        QNetworkRequest request(url);
        request.setTransferTimeout(int(timeout.count()));
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        QNetworkReply* reply = network.get(request);
        bool tooBig = false;
        // `total` is -1 when the server gives no length, hence the test on `received` too; a
        // declared length over the cap stops the transfer early. abort() also finishes the reply,
        // and tooBig tells that end from a network failure. The flag lives in the coroutine frame,
        // so the reference holds during the wait.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, maxBytes, &tooBig](qint64 received, qint64 total) {
                             if (received > maxBytes || total > maxBytes) {
                                 tooBig = true;
                                 reply->abort();
                             }
                         });
        co_await qCoro(reply).waitForFinished();
        // Deletes the reply at the end of each round, also on a throw, and before the manager
        // declared above it.
        std::unique_ptr<QNetworkReply> owned(reply);
        if (tooBig)
            throw std::runtime_error("document too large");
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            // Any 3xx needs a target: a 304, which has none, counts as a failure.
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (target.isEmpty())
                throw std::runtime_error("redirect without target");
            // A relative target such as "b.pdf" is resolved against the address that sent it; an
            // absolute one replaces it.
            url = url.resolved(target);
            continue;
        }
        if (reply->error() != QNetworkReply::NoError || status != 200)
            throw std::runtime_error("download failed");
        co_return reply->readAll();
    }
    throw std::runtime_error("too many redirects");
}

QToolButton* toolButton(const QString& text, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setFixedSize(kToolSize, kToolSize);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// ---- PdfPageView ----------------------------------------------------------------------------

PdfPageView::PdfPageView(QWidget* parent) : QPdfView(parent)
{
    // QPdfView shows a single page by default; stacking needs this mode.
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::FitToWidth);
    setPageSpacing(kPageGap);
    setDocumentMargins(QMargins(kPageGap, kPageGap, kPageGap, kPageGap));
    setFrameShape(QFrame::NoFrame);
}

void PdfPageView::zoomBy(double steps)
{
    // From 1.0, two steps give 1.15 * 1.15 = 1.3225; from 4.0 a further step up stays at 4.0.
    const double factor = std::clamp(zoomFactor() * std::pow(kStep, steps), kMinZoom, kMaxZoom);
    // The factor counts only in Custom mode; in FitToWidth the view's width decides the scale.
    setZoomMode(ZoomMode::Custom);
    setZoomFactor(factor);
}

void PdfPageView::fitWidth() { setZoomMode(ZoomMode::FitToWidth); }

void PdfPageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        // One notch of a common wheel is 120: -240 means two steps down, and a touchpad's 30 a
        // quarter step. Without vertical movement the event is still consumed, so nothing scrolls
        // while Ctrl is held.
        const int delta = event->angleDelta().y();
        if (delta != 0)
            zoomBy(delta / 120.0);
        event->accept();
        return;
    }
    QPdfView::wheelEvent(event);
}

// ---- PdfView --------------------------------------------------------------------------------

PdfView::PdfView(QString source, FallbackBuilder fallback, std::function<void()> onLoaded, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_fallbackBuilder(std::move(fallback)),
      m_onLoaded(std::move(onLoaded))
{
    setObjectName(u"pdfView"_s);
    m_document = new QPdfDocument(this);
    m_pages = new PdfPageView(this);
    m_pages->setObjectName(u"pdfPages"_s);
    m_pages->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pages, 1);

    // Kept out of the column layout: the tools float over the pages, and placeTools() has to
    // position them.
    m_tools = new QWidget(this);
    m_tools->setObjectName(u"pdfTools"_s);
    m_tools->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(m_tools);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    m_zoomOut = toolButton(u"−"_s, m_tools);
    m_zoomIn = toolButton(u"+"_s, m_tools);
    m_fit = toolButton(u"↔"_s, m_tools);
    row->addWidget(m_zoomOut);
    row->addWidget(m_zoomIn);
    row->addWidget(m_fit);
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { m_pages->zoomBy(-1); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { m_pages->zoomBy(1); });
    connect(m_fit, &QToolButton::clicked, this, [this] { m_pages->fitWidth(); });
    m_tools->hide();

    const auto texts = [this] {
        m_zoomOut->setToolTip(Strings::of(u"pdf.zoom_out"_s));
        m_zoomIn->setToolTip(Strings::of(u"pdf.zoom_in"_s));
        m_fit->setToolTip(Strings::of(u"pdf.fit_width"_s));
    };
    texts();
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, texts);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &PdfView::applyColours);
    applyColours();
}

PdfView::~PdfView() = default;

void PdfView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each return to the screen sends another show event; only the first may load.
    if (m_started)
        return;
    m_started = true;
    launch(load(), u"pdf view"_s);
}

void PdfView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTools();
}

void PdfView::placeTools()
{
    m_tools->adjustSize();
    // Clear of the vertical scroll bar.
    const int bar = m_pages->verticalScrollBar()->isVisible() ? m_pages->verticalScrollBar()->width() : 0;
    // The position hangs on the right edge, so it is worked out again at each resize. With a width
    // of 600, tools 100 wide and a bar of 14, x is 600 - 100 - 10 - 14 = 476.
    m_tools->move(width() - m_tools->width() - kToolMargin - bar, kToolMargin);
    m_tools->raise();
}

void PdfView::applyColours()
{
    const Palette& pal = Palette::current();
    // Pages sit on the light grey of paper trays whatever the theme; the tools follow the theme.
    QPalette p = m_pages->palette();
    p.setColor(QPalette::Dark, pal.roles.dark ? pal.surfaceAlt() : QColor(0xFA, 0xFA, 0xFA));
    m_pages->setPalette(p);
    m_tools->setStyleSheet(u"#pdfTools { background: %1; border: 1px solid %2; border-radius: 8px; }"
                           u"QToolButton { color: %3; font-weight: 700; }"_s.arg(
                               pal.surface().name(), pal.border().name(), pal.ink().name()));
}

// True only for a document that is ready and has at least one page. After the wait it reads
// nothing but the guarded document pointer, because the view may be gone by then.
QCoro::Task<bool> PdfView::open(QByteArray bytes)
{
    // The document reads from this buffer after load() returns, so it belongs to the view and not
    // to the coroutine.
    m_buffer = new QBuffer(this);
    m_buffer->setData(bytes);
    m_buffer->open(QIODevice::ReadOnly);
    QPointer<QPdfDocument> document(m_document);
    document->load(m_buffer);
    // Each round waits for one status change and tests again; the loop is skipped if load() has
    // already settled. The gate is the context of both connections, so they end with it.
    while (document && document->status() == QPdfDocument::Status::Loading) {
        // Also woken when the document goes with its view.
        auto gate = std::make_shared<Gate>();
        Gate* g = gate.get();
        QObject::connect(document, &QPdfDocument::statusChanged, g, [g] { g->open(); });
        QObject::connect(document, &QObject::destroyed, g, [g] { g->open(); });
        co_await qCoro(g, &Gate::opened);
    }
    co_return document && document->status() == QPdfDocument::Status::Ready && document->pageCount() > 0;
}

QCoro::Task<void> PdfView::load()
{
    QPointer<PdfView> self(this);
    const QString source = m_source;
    const std::chrono::milliseconds timeout = m_timeout;
    const qint64 maxBytes = m_maxBytes;
    QByteArray bytes;
    bool failed = false;
    try {
        if (source.startsWith(u"http"_s, Qt::CaseInsensitive)) {
            bytes = co_await fetchBytes(QUrl(source), timeout, maxBytes);
        } else {
            QFile file(source);
            // One byte past the cap is enough to prove a file too large without reading it all:
            // with a cap of 100, a 5000-byte file yields 101 bytes and is refused below.
            if (file.open(QIODevice::ReadOnly))
                bytes = file.read(maxBytes + 1);
            else
                failed = true;
        }
    } catch (...) {
        // Only a local flag is set here, since the view may have been destroyed during the
        // download; fail() waits for the check of `self`.
        failed = true;
    }
    if (!self)
        co_return;
    // An empty file or download counts as a failure and never reaches the PDF parser.
    if (failed || bytes.isEmpty() || bytes.size() > maxBytes) {
        fail();
        co_return;
    }
    const bool opened = co_await open(bytes);
    if (!self)
        co_return;
    if (!opened) {
        fail();
        co_return;
    }
    // The callback runs last, when the pages are visible and stateChanged has been emitted.
    showPages();
    if (m_onLoaded)
        m_onLoaded();
}

void PdfView::showPages()
{
    // The page view gets the document only once it is open, and placeTools() comes after show()
    // because it asks whether the scroll bar is visible.
    m_pages->setDocument(m_document);
    m_pages->show();
    m_tools->show();
    placeTools();
    m_state = State::shown;
    Q_EMIT stateChanged(m_state);
}

void PdfView::fail()
{
    m_state = State::failed;
    m_pages->hide();
    m_tools->hide();
    // The fallback is built once at most while it lives. Without a builder, or when it returns
    // null, the view stays blank but still reports State::failed.
    if (m_fallbackBuilder && !m_fallback) {
        m_fallback = m_fallbackBuilder();
        if (m_fallback) {
            // setParent() hides a widget, so show() must follow it.
            m_fallback->setParent(this);
            layout()->addWidget(m_fallback);
            m_fallback->show();
        }
    }
    Q_EMIT stateChanged(m_state);
}

QWidget* buildPdfView(const QString& source, PdfView::FallbackBuilder fallback, std::function<void()> onLoaded)
{
    // Created without a parent: the caller has to put it in a layout or own it.
    return new PdfView(source, std::move(fallback), std::move(onLoaded));
}

} // namespace kv
