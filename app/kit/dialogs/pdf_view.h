#pragma once
// A PDF shown inside a view, from a local file or a web address. Pages are stacked one below the
// other; Ctrl+wheel and the small buttons zoom. Whatever goes wrong (no file, a failed or empty
// download, bytes that are no PDF) shows the caller's fallback instead.
//
// Web addresses are fetched by a network manager of the view's own, without the session token,
// over https only (plain http to this machine, for the test service), within a size cap.
#include <QPdfView>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class QBuffer;
class QNetworkAccessManager;
class QPdfDocument;
class QToolButton;

namespace kv {

// The page view: Ctrl+wheel zooms around the current zoom instead of scrolling.
class PdfPageView : public QPdfView {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 4.0;
    static constexpr double kStep = 1.15;

    explicit PdfPageView(QWidget* parent = nullptr);
    // Multiplies the zoom by kStep^steps (negative: smaller), within the limits.
    void zoomBy(double steps);
    void fitWidth();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class PdfView : public QWidget {
    Q_OBJECT
public:
    using FallbackBuilder = std::function<QWidget*()>;
    enum class State { loading, shown, failed };

    static constexpr std::chrono::milliseconds kReceiveTimeout{45000};
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    // `source`: a file path, or a web address beginning with "http". Loading starts when the
    // view is first shown; a later change of source is not looked at.
    PdfView(QString source, FallbackBuilder fallback, std::function<void()> onLoaded = {}, QWidget* parent = nullptr);
    ~PdfView() override;

    State state() const { return m_state; }
    QPdfDocument* document() const { return m_document; }
    PdfPageView* pageView() const { return m_pages; }
    QWidget* fallbackWidget() const { return m_fallback; }
    QToolButton* zoomInButton() const { return m_zoomIn; }
    QToolButton* zoomOutButton() const { return m_zoomOut; }

    // Tests shorten the wait for a silent server.
    void setReceiveTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

Q_SIGNALS:
    void stateChanged(kv::PdfView::State state);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<bool> open(QByteArray bytes);
    void fail();
    void showPages();
    void applyColours();
    void placeTools();

    QString m_source;
    FallbackBuilder m_fallbackBuilder;
    std::function<void()> m_onLoaded;
    State m_state = State::loading;
    bool m_started = false;
    std::chrono::milliseconds m_timeout = kReceiveTimeout;
    qint64 m_maxBytes = kMaxBytes;

    QNetworkAccessManager* m_network = nullptr;
    QPdfDocument* m_document = nullptr;
    QBuffer* m_buffer = nullptr;
    PdfPageView* m_pages = nullptr;
    QWidget* m_tools = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_fit = nullptr;
    QPointer<QWidget> m_fallback;
};

// The view for `source`, with `fallback` shown after a failure and `onLoaded` run once the
// document is open.
QWidget* buildPdfView(const QString& source, PdfView::FallbackBuilder fallback, std::function<void()> onLoaded = {});

} // namespace kv
