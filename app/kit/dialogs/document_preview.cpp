/*
 * Shows a PDF, from an address or from bytes, in a panel over the window, with a spinner while it
 * loads and a fallback page when it cannot be shown. The constructor builds the widgets and
 * launches resolve(), which records its results in m_shownUrl, m_localPath, m_failed and
 * m_settled. refreshBody() turns that state into a view or a fallback and emits changed(), which
 * the fallback's texts follow. The panel can be closed while a coroutine waits, so the resolving
 * ones test a QPointer before they touch members again. The entry points at the end fill a
 * PreviewRequest and wait for the dialog's end.
 */
#include "kit/dialogs/document_preview.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/reachability.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/document_preview_panel.h"
#include "kit/dialogs/pdf_view.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/preview_source.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kPreviewHeaderIcon = 22;
constexpr int kPreviewFallbackIcon = 40;
constexpr int kPreviewSpinner = 28;
// The grey of the fallback's document icon, the same in every theme.
const QColor kPreviewFallbackGrey(0x5B, 0x64, 0x72);
// Carries the message key on a fallback page, where fallbackMessage() looks for it.
const char* const kPreviewMessageProperty = "kvPreviewMessage";

// A square that draws one icon.
class PreviewGlyph : public QWidget {
public:
    // The colour is a function called at each paint, so a repaint after a theme change picks up
    // the new colour.
    PreviewGlyph(QStringView name, int size, std::function<QColor()> colour, QWidget* parent = nullptr)
        : QWidget(parent), m_name(name.toString()), m_colour(std::move(colour))
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawIcon(p, QRectF(rect()), m_name, m_colour());
    }

private:
    QString m_name;
    std::function<QColor()> m_colour;
};

// One line of text cut with an ellipsis at the available width; plain text always.
class PreviewLine : public QLabel {
public:
    explicit PreviewLine(QWidget* parent = nullptr) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // Ignored makes the layout disregard the text's own width, which would otherwise claim
        // room for the full line; fit() then cuts the text to the width it was given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text)
    {
        m_full = text;
        setToolTip(text);
        fit();
    }
    const QString& fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Cuts from m_full and not from the text on show, so a line that grows wider gets its words
    // back.
    void fit() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()))); }
    QString m_full;
};

} // namespace

// The card: rounded, bordered, the header on the surface and the body on its own ground.
class PreviewCard : public QWidget {
public:
    // The card is the panel's child, so the raw pointer stays good for as long as the card is
    // painted.
    explicit PreviewCard(DocumentPreviewPanel* panel) : QWidget(panel), m_panel(panel) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool phone = m_panel->isPhoneLayout();
        const double radius = phone ? 0.0 : DocumentPreviewPanel::kRadius;
        QPainterPath shape;
        // The half-pixel inset centres the 1-pixel border on whole pixels; without it the line
        // would blur over two.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        p.fillPath(shape, pal.surface());
        if (m_panel->m_bodyHost) {
            // The body's ground starts wherever the layout put m_bodyHost, and the clip keeps its
            // square corners inside the rounded shape. The pixel row at top - 1 is the one that
            // the constructor leaves free with addSpacing(1).
            const int top = m_panel->m_bodyHost->geometry().top();
            p.save();
            p.setClipPath(shape);
            p.fillRect(QRect(0, top, width(), height() - top), m_panel->bodyColour());
            p.restore();
            // The hairline under the header.
            p.fillRect(QRect(0, top - 1, width(), 1), pal.border());
        }
        if (!phone) {
            p.setPen(QPen(pal.border(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape);
        }
    }

private:
    DocumentPreviewPanel* m_panel;
};

// Names the copy by a digest of the key, so an address with slashes or a long query still gives a
// valid file name of bounded length. The same key and size give the same name again. For 1200
// bytes it is "preview-1200-", 64 hex digits and ".pdf".
QString previewCopyName(const QString& key, qint64 size)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return u"preview-"_s + QString::number(size) + u'-' + QString::fromLatin1(digest) + u".pdf"_s;
}

// ---- The panel ---------------------------------------------------------------------------------

DocumentPreviewPanel::DocumentPreviewPanel(PreviewSource* source, PreviewRequest request, QWidget* parent)
    : QWidget(parent), m_source(source), m_request(std::move(request))
{
    setObjectName(u"documentPreview"_s);
    // The panel itself must be able to take the keyboard focus, or Escape would not reach
    // keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);

    m_card = new PreviewCard(this);
    m_card->setObjectName(u"previewCard"_s);
    auto* column = new QVBoxLayout(m_card);
    column->setSpacing(0);

    m_header = new QWidget(m_card);
    m_header->setObjectName(u"previewHeader"_s);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(Spacing::card(), 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new PreviewGlyph(
                       icon::pictureAsPdf, kPreviewHeaderIcon, [] { return Palette::current().error(); }, m_header),
                   0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new PreviewLine(m_header);
    m_title->setObjectName(u"previewTitle"_s);
    m_title->setFont(kit::font(15, 600));
    static_cast<PreviewLine*>(m_title)->setFullText(m_request.title);
    titles->addWidget(m_title);
    // An absent and an empty subtitle are treated alike: no label is made, so no gap stays under
    // the title.
    if (m_request.subtitle && !m_request.subtitle->isEmpty()) {
        m_subtitle = new PreviewLine(m_header);
        m_subtitle->setObjectName(u"previewSubtitle"_s);
        m_subtitle->setFont(kit::font(12));
        setTextTone(m_subtitle, TextTone::muted);
        static_cast<PreviewLine*>(m_subtitle)->setFullText(*m_request.subtitle);
        titles->addWidget(m_subtitle);
    }
    row->addLayout(titles, 1);

    // Two buttons share one action: relayout() shows the labelled one on wide windows and the icon
    // at phone width, while applyTexts() gives both the same label and enabled state.
    m_openText = makeButton(u"previewOpen"_s, ButtonVariant::Text, m_header);
    m_openText->setIcon(makeIcon(icon::openInNew, PaletteRole::accent));
    m_openText->setIconSize(QSize(IconSizes::button, IconSizes::button));
    connect(m_openText, &QPushButton::clicked, this, [this] { openExternal(); });
    row->addWidget(m_openText, 0, Qt::AlignVCenter);
    m_openIcon = new QToolButton(m_header);
    m_openIcon->setObjectName(u"previewOpenIcon"_s);
    m_openIcon->setAutoRaise(true);
    m_openIcon->setIcon(makeIcon(icon::openInNew, PaletteRole::ink));
    m_openIcon->setIconSize(QSize(IconSizes::barAction, IconSizes::barAction));
    connect(m_openIcon, &QToolButton::clicked, this, [this] { openExternal(); });
    row->addWidget(m_openIcon, 0, Qt::AlignVCenter);
    m_close = new QToolButton(m_header);
    m_close->setObjectName(u"previewClose"_s);
    m_close->setAutoRaise(true);
    m_close->setIcon(makeIcon(icon::close, PaletteRole::ink));
    m_close->setIconSize(QSize(IconSizes::barAction, IconSizes::barAction));
    connect(m_close, &QToolButton::clicked, this, [this] { closePanel(); });
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addWidget(m_header);
    column->addSpacing(1); // the hairline the card draws

    m_bodyHost = new QWidget(m_card);
    m_bodyHost->setObjectName(u"previewBody"_s);
    m_bodyLayout = new QVBoxLayout(m_bodyHost);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodyHost, 1);
    // The spinner is a child of the body but not part of its layout, so relayout() has to centre
    // it and refreshBody() has to raise it above the view.
    m_spinner = new Spinner(kPreviewSpinner, m_bodyHost);
    // Over the body without taking its clicks: the view below may already scroll.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);

    applyTexts();
    AppLocale::instance().code.listen(this, [this](const QString&) {
        applyTexts();
        Q_EMIT changed(); // the fallbacks follow
    });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        // The panel paints the shadow and the card paints itself, so both need an update.
        m_shadow.reset();
        update();
        m_card->update();
    });
    // The layout and a first refreshBody() come before the launch because a QCoro task runs as
    // soon as it is called, up to its first suspension, and may call refreshBody() itself.
    relayout();
    refreshBody();
    launch(resolve(), u"document preview"_s);
}

// Removes the copy only if the document came from bytes and the file was not handed to another
// program, which may still be reading it. Copies made from an address stay where they are.
DocumentPreviewPanel::~DocumentPreviewPanel()
{
    // A document shown from memory leaves no copy on the disk once its preview is closed.
    if (m_request.hasBytes() && m_localPath && !m_copyHandedOut)
        QFile::remove(*m_localPath);
}

// Returns whichever of the two open buttons relayout() shows at the current width.
QAbstractButton* DocumentPreviewPanel::openButton() const
{
    return m_phone ? static_cast<QAbstractButton*>(m_openIcon) : static_cast<QAbstractButton*>(m_openText);
}

QAbstractButton* DocumentPreviewPanel::closeButton() const { return m_close; }

QString DocumentPreviewPanel::openLabel() const
{
    return Strings::of(m_request.hasBytes() && m_localPath ? u"offline.open_local_copy"_s : u"preview.open_new_tab"_s);
}

// isVisibleTo() tells whether the spinner would show if the body did, so the answer does not
// depend on the panel being on screen yet.
bool DocumentPreviewPanel::spinnerShown() const { return m_spinner->isVisibleTo(m_bodyHost); }

QString DocumentPreviewPanel::fallbackMessage() const
{
    // findChildren() searches at every depth, so a fallback nested inside a view counts as well as
    // one placed by setBody(). A replaced page that still waits for deletion is hidden and
    // therefore passed over.
    for (QWidget* w : m_bodyHost->findChildren<QWidget*>()) {
        const QVariant key = w->property(kPreviewMessageProperty);
        if (key.isValid() && w->isVisibleTo(m_bodyHost))
            return Strings::of(key.toString());
    }
    return {};
}

// ---- Resolution --------------------------------------------------------------------------------

QCoro::Task<void> DocumentPreviewPanel::resolve()
{
    if (m_request.hasBytes())
        co_await resolveBytes();
    else
        co_await resolveAddress();
}

// Writes the bytes under a name made from the key and returns the path. A std::exception from the
// writing is logged and becomes nullopt, so callers only test the result. No member is used after
// the wait, so the panel may be gone by then.
QCoro::Task<std::optional<QString>> DocumentPreviewPanel::keepCopy(QByteArray bytes, QString key)
{
    // The size has to be read here, before the bytes are moved into the write.
    const QString name = previewCopyName(key, bytes.size());
    try {
        // The private preview folder: 0700, files 0600, written whole or not at all.
        QString path = co_await FileSaver::instance().writeTempFile(name, std::move(bytes));
        co_return path;
    } catch (const std::exception& failure) {
        qCWarning(lcUi).noquote() << u"preview copy not kept:"_s << QString::fromUtf8(failure.what());
    }
    co_return std::nullopt;
}

QCoro::Task<void> DocumentPreviewPanel::resolveBytes()
{
    QPointer<DocumentPreviewPanel> self(this);
    // keepCopy() takes its arguments by value, so they outlive m_request if the panel closes
    // during the write.
    std::optional<QString> path = co_await keepCopy(*m_request.bytes, m_request.fileName);
    if (!self)
        co_return;
    if (path) {
        m_localPath = *path;
        m_shownUrl = *path;
    } else {
        m_failed = true;
    }
    // Marks the end of all attempts. Until this or m_failed is set, refreshBody() keeps the
    // spinner up even when there is no view.
    m_settled = true;
    refreshBody();
}

// Works in stages: find the address, fetch the bytes behind it, fall back to the bytes kept by the
// source, and write them as a local copy. The view starts as soon as the address is known, so it
// can load while the bytes for the copy are still on their way.
QCoro::Task<void> DocumentPreviewPanel::resolveAddress()
{
    QPointer<DocumentPreviewPanel> self(this);
    const QString url = m_request.url;
    // Only a request with a resolver depends on this: when the service is out of reach the
    // resolver is not called, resolved stays empty and the kept bytes are tried next.
    const bool reachable = Reachability::instance().serviceReachable();

    std::optional<QString> resolved;
    if (!m_request.resolveUrl) {
        resolved = url;
    } else if (reachable) {
        // The resolver is copied into this coroutine's frame, because m_request, and the function
        // in it, would go away with the panel while the call is suspended.
        PreviewUrlResolver resolver = m_request.resolveUrl;
        try {
            QString answer = co_await resolver();
            if (!answer.isEmpty())
                resolved = answer;
        } catch (...) {
            // A resolver that fails counts as no address; the kept copy may still serve.
        }
    }
    // This one test covers both ways out of the resolver, an answer and an exception, since the
    // panel can close during either.
    if (!self)
        co_return;
    if (resolved) {
        m_shownUrl = *resolved;
        refreshBody();
    }

    PreviewSource* source = m_source;
    std::optional<QByteArray> bytes;
    if (resolved && source) {
        const QString fetch = *resolved;
        bytes = co_await source->previewBytes(url, fetch);
        if (!self)
            co_return;
    }
    if (!bytes && source) {
        // The lookup uses the request's own url and not the resolved address, which a resolver may
        // answer differently each time. The copy's name below is built from the same url.
        std::optional<QByteArray> kept = co_await source->localPreviewBytes(url);
        if (!self)
            co_return;
        bytes = std::move(kept);
    }

    // Empty bytes count as none. Setting m_failed does not take away a view that is showing the
    // address; refreshBody() replaces a view only once that view has failed.
    if (!bytes || bytes->isEmpty()) {
        m_failed = true;
        m_settled = true;
        refreshBody();
        co_return;
    }
    std::optional<QString> path = co_await keepCopy(*bytes, url);
    if (!self)
        co_return;
    if (path) {
        // From now on m_shownUrl is a file path. openExternal() recognises it by comparing it with
        // m_localPath and opens it as a file, not as an address.
        m_localPath = *path;
        m_shownUrl = *path;
    } else {
        m_failed = true;
    }
    m_settled = true;
    refreshBody();
}

// ---- Body --------------------------------------------------------------------------------------

bool DocumentPreviewPanel::serviceOffline() const
{
    Reachability& reachability = Reachability::instance();
    // Being out of reach counts as offline only where an offline layer exists; otherwise
    // failedMessageKey() gives the general failure message.
    return reachability.hasOfflineLayer() && !reachability.serviceReachable();
}

QString DocumentPreviewPanel::failedMessageKey() const
{
    if (m_localPath)
        return u"offline.preview_local"_s;
    return serviceOffline() ? u"offline.preview_missing"_s : u"preview.resolve_failed"_s;
}

// Compares the state with what is on show and replaces the body only when they differ, so it can
// be called after any change. In order: a working view stays, a copy not yet tried is shown, then
// the address, then the failure message. If the address view fails before the copy is written,
// m_pdfSource still holds the address, so the copy gets its own view later. If that one fails too,
// the two paths are equal and it is not tried again.
void DocumentPreviewPanel::refreshBody()
{
    const bool viewFailed = m_pdf && m_pdf->state() == PdfView::State::failed;
    if (m_pdf && !viewFailed) {
        // A view that shows (or is still loading) its document stays: the copy written
        // meanwhile only serves the open action and later offline previews.
    } else if (m_localPath && m_pdfSource != *m_localPath) {
        showPdf(*m_localPath);
    } else if (!m_pdf && m_shownUrl && !m_failed) {
        showPdf(*m_shownUrl);
    } else if (m_failed) {
        // The key is compared so that repeated calls keep the page; a new page is built only when
        // the message changes, as when the service drops out in between.
        if (m_bodyMessageKey != failedMessageKey()) {
            m_bodyMessageKey = failedMessageKey();
            m_pdfSource.clear();
            setBody(makeFallback(m_bodyMessageKey));
        }
    }
    // With a view, its own state decides; without one, the spinner runs until resolve() has
    // settled or failed. Once a document has loaded, m_loaded keeps the spinner hidden.
    const bool loading = m_pdf ? m_pdf->state() == PdfView::State::loading : (!m_settled && !m_failed);
    m_spinner->setVisible(loading && !m_loaded);
    m_spinner->raise();
    applyTexts();
    m_card->update();
    Q_EMIT changed();
}

void DocumentPreviewPanel::setBody(QWidget* body)
{
    // The old body is hidden now but deleted later from the event loop, because this can run
    // inside that view's own stateChanged signal by way of refreshBody().
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = body;
    // Null when the body is a fallback page, which is how refreshBody() and bodyColour() tell that
    // there is no view.
    m_pdf = qobject_cast<PdfView*>(body);
    m_bodyLayout->addWidget(body);
    body->show();
}

void DocumentPreviewPanel::showPdf(const QString& source)
{
    // Remembered so that refreshBody() can tell a copy already tried from a new one.
    m_pdfSource = source;
    // Cleared so that a later failure builds its page again even if the message is the same as
    // before this view.
    m_bodyMessageKey.clear();
    QPointer<DocumentPreviewPanel> self(this);
    auto* view = new PdfView(
        source, [this] { return makeFallback(u"preview.unavailable"_s); },
        [self] {
            if (!self)
                return;
            self->m_loaded = true;
            self->refreshBody();
        });
    // Only a failure matters here, since it may call for the local copy or the message page; a
    // finished load arrives through the callback above.
    connect(view, &PdfView::stateChanged, this, [this](PdfView::State state) {
        if (state == PdfView::State::failed)
            refreshBody();
    });
    setBody(view);
}

// Builds a centred page with icon, message and open button. It has no parent at first; setBody()
// gives it one by adding it to the layout.
QWidget* DocumentPreviewPanel::makeFallback(const QString& messageKey)
{
    auto* page = new QWidget;
    page->setObjectName(u"previewFallback"_s);
    page->setProperty(kPreviewMessageProperty, messageKey);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new PreviewGlyph(
                          icon::pictureAsPdf, kPreviewFallbackIcon, [] { return kPreviewFallbackGrey; }, page),
                      0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* message = new QLabel(page);
    message->setObjectName(u"previewFallbackMessage"_s);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    column->addSpacing(14);
    QPushButton* button = makeButton(u"previewFallbackOpen"_s, ButtonVariant::Outlined, page);
    button->setIcon(makeIcon(icon::openInNew, PaletteRole::accent));
    button->setIconSize(QSize(IconSizes::button, IconSizes::button));
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    QPointer<DocumentPreviewPanel> self(this);
    // The page is the context object, so the connection ends with it, and self covers a panel that
    // goes first. Whether a copy exists is decided at the click, because it may have been written
    // after the page was built.
    connect(button, &QPushButton::clicked, page, [self] {
        if (!self)
            return;
        if (self->m_localPath) {
            // Tells the destructor to leave the file for the program that now has it.
            self->m_copyHandedOut = true;
            launch(FileSaver::instance().openFile(*self->m_localPath), u"open preview copy"_s);
        }
        else
            self->openExternal();
    });
    // Its texts follow the panel: a copy written later changes what the button offers.
    const auto texts = [self, message, button, messageKey] {
        if (!self)
            return;
        message->setText(Strings::of(messageKey));
        button->setText(Strings::of(self->m_localPath ? u"offline.open_local_copy"_s : u"preview.open_new_tab"_s));
    };
    texts();
    // changed() follows each refreshBody() and each language change, so an open page updates its
    // texts without being rebuilt.
    connect(this, &DocumentPreviewPanel::changed, page, texts);
    return page;
}

QColor DocumentPreviewPanel::bodyColour() const
{
    // Under a PDF the ground matches the page view's tray; elsewhere the theme's background.
    if (m_pdf && m_pdf->state() == PdfView::State::shown)
        return m_pdf->pageView()->palette().color(QPalette::Dark);
    return Palette::current().background();
}

// ---- Actions -----------------------------------------------------------------------------------

void DocumentPreviewPanel::openExternal()
{
    // Bytes have no address behind them, so the written copy is what gets opened, and the flag
    // keeps the destructor from deleting it.
    if (m_request.hasBytes() && m_localPath) {
        m_copyHandedOut = true;
        launch(FileSaver::instance().openFile(*m_localPath), u"open preview copy"_s);
        return;
    }
    // The address or file on show comes first; the request's own url serves while nothing has been
    // resolved yet.
    const QString target = m_shownUrl.value_or(m_request.url);
    // The kept copy is a file of ours; the system opens only web addresses besides.
    if (m_localPath && target == *m_localPath) {
        launch(FileSaver::instance().openFile(target), u"open preview copy"_s);
        return;
    }
    if (m_request.hasBytes())
        return; // "bytes:" names no address
    FileSaver::instance().openUrl(QUrl(target));
}

// Closes the route and not the widget, which ends the wait in showPreviewPanel(). The isDone()
// test makes a further call on a finished route do nothing.
void DocumentPreviewPanel::closePanel()
{
    Navigator* nav = Navigator::of(this);
    Route* route = nav ? nav->routeOf(this) : nullptr;
    if (route && !route->isDone())
        route->close(std::nullopt);
}

// ---- Texts and layout --------------------------------------------------------------------------

void DocumentPreviewPanel::applyTexts()
{
    const QString label = openLabel();
    m_openText->setText(label);
    m_openIcon->setToolTip(label);
    m_openIcon->setAccessibleName(label);
    // On the bytes road nothing can be opened before the copy exists.
    const bool canOpen = !m_request.hasBytes() || m_localPath.has_value();
    m_openText->setEnabled(canOpen);
    m_openIcon->setEnabled(canOpen);
    const QString close = Strings::of(u"preview.close"_s);
    m_close->setToolTip(close);
    m_close->setAccessibleName(close);
    setAccessibleName(m_request.title);
    // What a press beside the card does, for assistive tools.
    setAccessibleDescription(close);
}

void DocumentPreviewPanel::relayout()
{
    // Decided first, since the card's size, the margins and the choice of open button below depend
    // on it, and so does the painting later.
    m_phone = Responsive::isPhoneWidth(width());
    QRect cardRect;
    if (m_phone) {
        cardRect = rect();
        m_card->layout()->setContentsMargins(0, 0, 0, 0);
    } else {
        // The width is a share of the window up to kMaxWidth, so the card stops growing on very
        // wide windows; the height is a share without such a limit.
        const int w = std::min(kMaxWidth, static_cast<int>(width() * kWidthShare));
        const int h = static_cast<int>(height() * kHeightShare);
        cardRect = QRect(0, 0, w, h);
        cardRect.moveCenter(rect().center());
        // Kept clear of the rounded corners, which the card draws around them.
        m_card->layout()->setContentsMargins(1, 1, 1, kRadius / 2 + 1);
    }
    m_card->setGeometry(cardRect);
    m_openText->setVisible(!m_phone);
    m_openIcon->setVisible(m_phone);
    // Runs the body's layout at once instead of at the next layout request, before the spinner is
    // placed over it.
    if (m_bodyHost->layout())
        m_bodyHost->layout()->activate();
    // In a body 500 wide, a spinner of 28 goes to x = (500 - 28) / 2 = 236.
    m_spinner->move((m_bodyHost->width() - m_spinner->width()) / 2, (m_bodyHost->height() - m_spinner->height()) / 2);
    update();
}

void DocumentPreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
    // The body's size is known once the card's layout ran.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Queued with the panel as context object, so the call is dropped if the panel is
            // destroyed before the event loop reaches it.
            m_spinner->move((m_bodyHost->width() - m_spinner->width()) / 2,
                            (m_bodyHost->height() - m_spinner->height()) / 2);
        },
        Qt::QueuedConnection);
}

void DocumentPreviewPanel::paintEvent(QPaintEvent*)
{
    // At phone width the card fills the whole panel, so no shadow would show around it.
    if (m_phone)
        return;
    QPainter p(this);
    m_shadow.paint(p, m_card->geometry());
}

void DocumentPreviewPanel::mousePressEvent(QMouseEvent* event)
{
    // Accepted in every case, so that a press on the card or on a backdrop that may not dismiss
    // does not travel on to the parent widget.
    event->accept();
    // The panel covers the window: a press beside the card is the press on the backdrop.
    if (!m_card->geometry().contains(event->position().toPoint())) {
        Navigator* nav = Navigator::of(this);
        Route* route = nav ? nav->routeOf(this) : nullptr;
        if (route && route->barrierDismissible())
            closePanel();
    }
}

void DocumentPreviewPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Navigator* nav = Navigator::of(this);
        Route* route = nav ? nav->routeOf(this) : nullptr;
        // Only the topmost route answers Escape, so a dialog opened over the preview does not take
        // the preview down with it. nav needs no test of its own, because a route is found only
        // through it.
        if (route && route->barrierDismissible() && nav->topmost() == route)
            closePanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Entry points ------------------------------------------------------------------------------

namespace {

// Opens the panel as a dialog and completes when the dialog ends. Without a navigator for the
// context it returns at once and shows nothing.
QCoro::Task<void> showPreviewPanel(QWidget* context, PreviewSource* source, PreviewRequest request)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    // Created without a parent, and therefore only after a navigator has been found to take it.
    auto* panel = new DocumentPreviewPanel(source, std::move(request));
    DialogOptions options;
    options.name = u"document_preview"_s;
    options.barrierDismissible = true;
    co_await nav->showGeneralDialog(panel, options);
}

} // namespace

// The panel keeps only a pointer to the source, so the source has to outlive the preview,
// including the fetches started by it.
QCoro::Task<void> showDocumentPreview(QWidget* context, PreviewSource& source, QString title, QString url,
                                      PreviewUrlResolver resolveUrl, std::optional<QString> subtitle)
{
    PreviewRequest request;
    request.url = std::move(url);
    request.title = std::move(title);
    request.subtitle = std::move(subtitle);
    request.resolveUrl = std::move(resolveUrl);
    co_await showPreviewPanel(context, &source, std::move(request));
}

QCoro::Task<void> showDocumentPreviewBytes(QWidget* context, QByteArray bytes, QString fileName, QString title,
                                           std::optional<QString> subtitle)
{
    PreviewRequest request;
    // Built before fileName is moved away on the next line. For report.pdf it reads
    // "bytes:report.pdf", a label that openExternal() does not pass on as an address.
    request.url = u"bytes:"_s + fileName;
    request.fileName = std::move(fileName);
    request.title = std::move(title);
    request.subtitle = std::move(subtitle);
    request.bytes = std::move(bytes);
    // No source is needed: resolveBytes() works from the request alone.
    co_await showPreviewPanel(context, nullptr, std::move(request));
}

} // namespace kv
