#pragma once
// The full editor of one document: the header and lines of the form beside (or behind) the
// document's PDF, and the footer with the gross and the three ways out. The rules live in
// editor::EditorForm; this widget shows them, writes the user's edits into it and runs the
// service calls.
//
// Object names, for tests and the journeys' "kv.ui" lines: "documentEditor" (the dialog),
// "editor-close", "editor-number", "editor-date", "editor-due-date", "editor-regime",
// "editor-subject", "editor-communication", "editor-line-<n>" with "editor-description",
// "editor-qty", "editor-price", "editor-discount", "editor-rate", "editor-category",
// "editor-account", "editor-remove-line", "editor-amounts"; "editor-add-line", "editor-error",
// "editor-booked", "editor-rebuilt", "editor-total-net", "editor-total-vat", "editor-total-gross",
// "editor-total-changed", "editor-gross", "editor-cancel", "editor-save", "editor-save-book",
// "editor-tabs", "editor-preview".
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/sales/logic/document_editor_model.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "models/account_chart.h"
#include "models/company.h"
#include "models/document.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class PdfView;

class DocumentEditorDialog : public QWidget {
    Q_OBJECT
public:
    DocumentEditorDialog(ApiClient& api, Company company, AccountChart accounts, ImportedDocument document,
                         std::shared_ptr<bool> saved, QWidget* parent = nullptr);
    ~DocumentEditorDialog() override;

    void setRoute(Route* route) { m_route = route; }
    const editor::EditorForm& form() const { return m_form; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool dirty() const { return m_dirty; }

    QCoro::Task<void> load();
    // What a load ends with: the form it filled (none after a failure), the failure's text and
    // the preview's address.
    void applyLoaded(std::optional<editor::EditorForm> form, std::optional<QString> failure,
                     std::optional<QString> preview);
    QCoro::Task<void> save(bool book);
    QCoro::Task<void> requestClose();
    QCoro::Task<void> pickDate(bool due);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFrame();
    void rebuildForm();
    void rebuildPreview();
    void placeBody();
    void refreshAmounts(std::optional<int> changed = std::nullopt);
    void refreshControls();
    void touch(std::optional<int> changed = std::nullopt);
    QWidget* lineCard(int index, QWidget* parent);
    // Builds the next lines of a long document, after the form has been shown.
    void appendLines(quint64 generation);
    void writeLineAmounts(size_t index);
    QWidget* totalsBlock();
    void finish(bool saved);

    ApiClient& m_api;
    Company m_company;
    AccountChart m_accounts; // shared by every line's picker
    ImportedDocument m_document;
    std::shared_ptr<bool> m_saved;
    QPointer<Route> m_route;

    editor::EditorForm m_form;
    bool m_loading = true;
    bool m_saving = false;
    bool m_dirty = false;
    bool m_started = false;
    bool m_closed = false;
    std::optional<QString> m_error;
    std::optional<QString> m_previewUrl;

    QWidget* m_formPane = nullptr;
    QScrollArea* m_formScroll = nullptr;
    // The keyboard's place across the form made again.
    FocusHold m_formFocus;
    QWidget* m_previewPane = nullptr;
    QPointer<PdfView> m_pdf;
    QWidget* m_sideBySide = nullptr;
    QTabWidget* m_tabs = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_gross = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_saveBook = nullptr;
    std::vector<QPointer<QLabel>> m_lineAmounts;
    std::vector<QPointer<QWidget>> m_lineCards;
    QPointer<QVBoxLayout> m_linesLayout;
    // Each rebuild of the form; lines still to be built for an older one are not.
    quint64 m_formGeneration = 0;
    QPointer<QLabel> m_totalNet, m_totalVat, m_totalGross, m_totalChanged;
    bool m_wide = false;
};

// Shows the editor over `context`'s window; true when the document was saved.
QCoro::Task<bool> showDocumentEditorDialog(QWidget* context, ApiClient& api, Company company,
                                           AccountChart accounts, ImportedDocument document);

} // namespace kv
