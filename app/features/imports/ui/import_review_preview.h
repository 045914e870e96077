#pragma once
// The file of an import under review, beside the form: its PDF or its picture, else a card
// naming the file with a way to open it with the system. The address is resolved first (the
// import's own, else the service's file address, made a preview address).
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/document_import.h"

class QLabel;
class QStackedLayout;

namespace kv {

class ApiClient;

// A picture fitted inside its area and zoomable up to five times: Ctrl+wheel, the + and - keys
// (0 fits it again) or a double click (twice the fit, or back). Scroll bars pan a zoomed picture.
class ImportPreviewPicture : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double maxZoom = 5.0;

    explicit ImportPreviewPicture(QImage image, QWidget* parent = nullptr);
    double zoom() const { return m_zoom; }
    // Clamped into 1 (fitted) to maxZoom.
    void setZoom(double zoom);
    // The size the picture is shown at.
    QSize shownSize() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void relayout();

    QImage m_image;
    QLabel* m_label = nullptr;
    double m_zoom = 1.0;
    QSize m_shown;
};

class ImportReviewPreview : public QWidget {
    Q_OBJECT
public:
    ImportReviewPreview(ApiClient& api, DossierToken companyToken, DocumentImport imp, QWidget* parent = nullptr);

    const std::optional<QString>& url() const { return m_url; }
    bool failed() const { return m_failed; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> resolve();
    QCoro::Task<void> loadImage();
    void showResolved();
    void showFallback(const QString& messageKey);
    void setContent(QWidget* content);

    ApiClient& m_api;
    DossierToken m_token;
    DocumentImport m_import;
    std::optional<QString> m_url;
    bool m_failed = false;
    bool m_started = false;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_content;
};

} // namespace kv
