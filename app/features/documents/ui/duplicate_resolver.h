#pragma once
// The duplicate resolver: a modal dialog that compares a record with its suspected twin field
// by field and offers the ways out. Import mode settles an uploaded import against its
// candidates (merge with a strategy, not a duplicate, create anyway, delete); document mode
// settles an existing document against one candidate (merge either way, or declare the pair
// distinct on the service). Every opener reads its `DuplicateResolution`.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/documents/logic/duplicate_comparison.h"
#include "models/company.h"
#include "models/document.h"
#include "models/document_import.h"
#include "models/duplicate.h"

class QScrollArea;
class QVBoxLayout;
class QPushButton;

namespace kv {

class ApiClient;
class Route;

// The dialog's answer; one per closing action.
struct DuplicateResolution {
    std::optional<MergeResult> result;           // a merge (either mode)
    bool createAnyway = false;                   // import mode
    bool deleted = false;                        // import mode: the import was deleted
    bool dismissed = false;                      // document mode: the pair was declared distinct
    std::optional<DocumentImport> updatedImport; // import mode: the import without the candidate
};

// Import mode, with the import's candidates and merge options (loaded at once when it has none).
QCoro::Task<std::optional<DuplicateResolution>> showDuplicateResolver(QWidget* context, ApiClient& api, Company company,
                                                                      DocumentImport documentImport);
// Document mode: one document against one candidate.
QCoro::Task<std::optional<DuplicateResolution>> showDocumentDuplicateResolver(QWidget* context, ApiClient& api,
                                                                              Company company,
                                                                              ImportedDocument document,
                                                                              DuplicateCandidate candidate);

// The dialog itself; made by the two calls above (public for its tests).
class DuplicateResolverDialog : public QWidget {
    Q_OBJECT
public:
    using Answer = std::shared_ptr<std::optional<DuplicateResolution>>;

    DuplicateResolverDialog(ApiClient& api, Company company, std::optional<DocumentImport> documentImport,
                            std::optional<ImportedDocument> document, std::optional<DuplicateCandidate> candidate,
                            Answer answer, QWidget* parent = nullptr);

    bool importMode() const { return m_import.has_value(); }
    std::optional<DuplicateCandidate> chosen() const;
    std::vector<MergeOption> effectiveOptions() const;
    const std::vector<DuplicateCandidate>& candidates() const { return m_candidates; }
    const std::optional<QString>& busy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool swapped() const { return m_swapped; }
    // The route the dialog lives in (set by the show calls).
    void setRoute(Route* route) { m_route = route; }
    QSize sizeHint() const override;

    // The actions, as the controls run them.
    void swap();
    void chooseCandidate(int index);
    void closeWith(std::optional<DuplicateResolution> answer);
    void closeUnsure(std::exception_ptr failure);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildBody();
    QWidget* buildSettings();
    QWidget* buildFooter();
    QWidget* columnHeader(const DuplicateSide& side, const QString& key, const DuplicateCandidate* candidate);
    QWidget* compareRow(const QString& field, const DuplicateSide& left, const DuplicateSide& right, bool differs);
    QString levelWord() const;

    QCoro::Task<void> load();
    QCoro::Task<void> showMergeMenu();
    QCoro::Task<bool> confirmReplace();
    QCoro::Task<void> merge(MergeOption option);
    QCoro::Task<void> dismissPair();
    QCoro::Task<void> deleteImport();
    void notDuplicate();

    ApiClient& m_api;
    Company m_company;
    std::optional<DocumentImport> m_import;
    std::optional<ImportedDocument> m_document;
    std::optional<DuplicateCandidate> m_candidate;
    Answer m_answer;
    QPointer<Route> m_route;

    std::vector<DuplicateCandidate> m_candidates;
    std::vector<MergeOption> m_options;
    int m_index = 0;
    bool m_loading = false;
    std::optional<QString> m_busy;
    std::optional<QString> m_error;
    bool m_confirmDelete = false;
    bool m_pushToBrevalund = true;
    QString m_keepLines = QStringLiteral("existing");
    bool m_swapped = false;

    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QPushButton> m_mergeButton;
};

} // namespace kv
