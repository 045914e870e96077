#pragma once
// The review dialog of one import: the file on one side, the form on the other, the footer with
// its three ways out. The rules live in ImportReviewState; this widget shows them, writes the
// user's edits into it and runs the service calls. It is a live sheet of the dock while open.
//
// Object names, for tests and the journeys' "kv.ui" lines: "importReview" (the dialog),
// "reviewError", "duplicateBanner" with "compareMerge", "confidenceRow", "detectionBanner",
// "documentType", "nature", "direction", "number", "date", "dueDate", "communication",
// "currency", "thirdPartySearch", "createThirdParty", "useExisting", "tp_name" ... "tp_phone",
// "tp_country", "tp_language", "bookNow", "pushSibling", "deleteImport", "cancelDelete",
// "saveDraft", "validate", "minimize", "closeReview".
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/imports/logic/import_review_state.h"
#include "kit/dock/minimizable_editor.h"
#include "kit/navigation/navigator.h"

class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QBoxLayout;

namespace kv {

class ApiClient;
class ImportLinesSection;
class ImportReviewPreview;
class SegmentedControl;
class SelectField;
class ShortcutScope;

class ImportReviewDialog : public QWidget, public MinimizableEditor {
    Q_OBJECT
public:
    using Answer = std::shared_ptr<std::optional<ImportReviewOutcome>>;

    ImportReviewDialog(ApiClient& api, ImportReviewSetup setup, Answer answer, SheetDock* dock,
                       QWidget* parent = nullptr);
    ~ImportReviewDialog() override;

    ImportReviewState& state() { return *m_state; }
    void setRoute(Route* route) { m_route = route; }
    QSize sizeHint() const override;

    // The actions, as the footer, the shortcuts and the keys run them.
    QCoro::Task<void> validate();
    QCoro::Task<void> saveDraft();
    QCoro::Task<void> pressDelete();
    void cancelDelete();
    QCoro::Task<void> requestClose();
    QCoro::Task<void> openResolver();

    // ---- MinimizableEditor ----
    QString dockId() const override { return m_state->dockId(); }
    QString dockKind() const override;
    QString dockTitle() const override;
    QString dockCompanyToken() const override { return m_state->company().publicToken; }
    QString dockCompanyCode() const override;
    Json dockData() const override { return m_state->dockData(); }
    bool dockDirty() const override { return m_state->dockDirty(); }
    void onMinimized() override;
    QWidget* dockWidget() override { return this; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildDocumentSection();
    QWidget* buildOptions();
    void rebuildBanners();
    void rebuildThirdParty();
    void rebuildFooter();
    void refreshBusy();
    void refreshShortcuts();
    void placeBody();
    void closeWith(std::optional<ImportReviewOutcome> outcome);
    QCoro::Task<void> pickDate(bool due);
    void refreshDates();
    // A control under its small muted label, added to `row` with `stretch`; the label also names it.
    QWidget* labelled(const QString& labelKey, QWidget* control, QBoxLayout* row, int stretch);
    QLineEdit* dateField(const QString& objectName, bool due);
    QLineEdit* textField(const QString& objectName, const QString& labelKey, QString ImportReviewState::*member,
                         QBoxLayout* row, int stretch, bool mono = false);

    ApiClient& m_api;
    std::unique_ptr<ImportReviewState> m_state;
    Answer m_answer;
    QPointer<Route> m_route;
    ShortcutScope* m_shortcuts = nullptr;
    bool m_closed = false;
    std::optional<bool> m_placedWide; // the body's last placing, logged when it changes

    QWidget* m_body = nullptr;
    class QBoxLayout* m_bodyLayout = nullptr;
    ImportReviewPreview* m_preview = nullptr;
    QWidget* m_formPane = nullptr;
    QWidget* m_banners = nullptr;
    QWidget* m_thirdPartyBox = nullptr;
    QLabel* m_partyTitle = nullptr;
    QWidget* m_footer = nullptr;
    ImportLinesSection* m_linesSection = nullptr;
    class QAbstractButton* m_minimize = nullptr;
    QPushButton* m_close = nullptr;
    QLineEdit* m_dateField = nullptr;
    QLineEdit* m_dueField = nullptr;
    class QAction* m_dueClear = nullptr;
    class QAction* m_duePick = nullptr;
    bool m_confidenceGrown = false;
    bool m_picking = false; // a date picker is open: another press opens no second one
    SegmentedControl* m_direction = nullptr;
    QCheckBox* m_book = nullptr;
    QCheckBox* m_push = nullptr;
};

} // namespace kv
