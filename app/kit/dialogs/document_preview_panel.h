#pragma once
// The panel behind showDocumentPreview and showDocumentPreviewBytes, open for the tests that
// drive it: what it shows, where it keeps its copy and how it lays itself out.
//
// It shows the PDF from the first address it has (the resolved address, or the copy it kept)
// and keeps a copy of the bytes in the private preview folder for later offline previews. A
// view that has loaded stays: a later failure to keep a copy never replaces it, and a copy
// kept after the view failed is shown in its place.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "kit/controls/card_shadow.h"
#include "kit/dialogs/document_preview.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kv {

class PdfView;
class Spinner;

// One document to preview: on the address road `url` (and maybe a resolver), on the bytes road
// the bytes, with "bytes:" + the file name as `url`.
struct PreviewRequest {
    QString url;
    QString title;
    std::optional<QString> subtitle;
    PreviewUrlResolver resolveUrl;
    std::optional<QByteArray> bytes;
    QString fileName = QStringLiteral("document.pdf");

    bool hasBytes() const { return bytes.has_value(); }
};

// The local copy's file name: "preview-" + byte count + "-" + the SHA-256 of `key` in hex +
// ".pdf". The key is the address on the address road and the file name on the bytes road, so
// two panels of one document share one file.
QString previewCopyName(const QString& key, qint64 size);

class DocumentPreviewPanel : public QWidget {
    Q_OBJECT
public:
    // The card's share of the window, its widest and its corners.
    static constexpr double kWidthShare = 0.94;
    static constexpr double kHeightShare = 0.92;
    static constexpr int kMaxWidth = 1100;
    static constexpr int kRadius = 14;

    // `source` fetches a document known by its address; a document in memory needs none.
    DocumentPreviewPanel(PreviewSource* source, PreviewRequest request, QWidget* parent = nullptr);
    ~DocumentPreviewPanel() override;

    const PreviewRequest& request() const { return m_request; }
    QWidget* card() const { return m_card; }
    bool isPhoneLayout() const { return m_phone; }
    // The open action in the header (an icon in the narrow window, else a text button).
    QAbstractButton* openButton() const;
    QAbstractButton* closeButton() const;
    QString openLabel() const;

    bool loaded() const { return m_loaded; }
    bool failed() const { return m_failed; }
    // Resolution and the copy are over (whatever came of them).
    bool settled() const { return m_settled; }
    const std::optional<QString>& shownUrl() const { return m_shownUrl; }
    const std::optional<QString>& localPath() const { return m_localPath; }
    // The PDF view of the body, when the body holds one.
    PdfView* pdfView() const { return m_pdf.data(); }
    // The message of the fallback the body shows; empty when it shows none.
    QString fallbackMessage() const;
    bool spinnerShown() const;

Q_SIGNALS:
    // Anything the user can see changed (body, spinner, labels).
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> resolve();
    QCoro::Task<void> resolveBytes();
    QCoro::Task<void> resolveAddress();
    QCoro::Task<std::optional<QString>> keepCopy(QByteArray bytes, QString key);
    void refreshBody();
    void setBody(QWidget* body);
    void showPdf(const QString& source);
    QWidget* makeFallback(const QString& messageKey);
    void applyTexts();
    void relayout();
    void openExternal();
    void closePanel();
    bool serviceOffline() const;
    QString failedMessageKey() const;
    QColor bodyColour() const;

    PreviewSource* m_source;
    PreviewRequest m_request;

    bool m_loaded = false;
    bool m_failed = false;
    bool m_settled = false;
    bool m_phone = false;
    std::optional<QString> m_shownUrl;
    std::optional<QString> m_localPath;
    // The copy of a document shown from memory went to another application, which may still
    // read it: it stays until the session ends.
    bool m_copyHandedOut = false;

    QWidget* m_card = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_openText = nullptr;
    QToolButton* m_openIcon = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_bodyHost = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPointer<QWidget> m_body;
    QPointer<PdfView> m_pdf;
    QString m_pdfSource;
    QString m_bodyMessageKey; // the fallback message the body shows, when it shows one
    Spinner* m_spinner = nullptr;
    CardShadow m_shadow = CardShadow::dialog(kRadius);

    friend class PreviewCard;
};

} // namespace kv
