#pragma once
// Takes a client's books over from another program: the user chooses what to load (chart of
// accounts, third parties or entries), may download a template, picks a file, reads the
// service's check of it, then imports it. Nothing is written until Import; the dialog keeps
// nothing once closed.
#include <QPointer>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

#include "features/company_data/logic/dossier_import_rules.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "models/company.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class DossierImportCopy;
class FileSaver;
class SegmentedControl;
class ToneLabel;

QCoro::Task<void> showDossierImportDialog(QWidget* context, ApiClient& api, Company company);

class DossierImportDialog : public WideAlertDialog {
    Q_OBJECT
public:
    // `saver` picks the file, holds the private folder of the copy and saves the template.
    DossierImportDialog(ApiClient& api, Company company, FileSaver& saver, QWidget* parent = nullptr);
    ~DossierImportDialog() override;

    QCoro::Task<void> pick();
    QCoro::Task<void> send(bool commit);
    QCoro::Task<void> downloadTemplate();
    void chooseKind(const QString& kind);
    void setUpdateExisting(bool on);

    const dossier_import::ImportState& state() const { return m_state; }
    dossier_import::ImportStage stage() const { return dossier_import::stageOf(m_state); }
    // The private copy both requests send; none without a picked file.
    std::optional<QString> copyPath() const;

    SegmentedControl* kindChoice() const { return m_kinds; }
    QPushButton* pickButton() const { return m_pick; }
    QPushButton* templateButton() const { return m_template; }
    QCheckBox* updateBox() const { return m_update; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* closeButton() const { return m_close; }
    // The preview's lines as shown, heading first; empty without a report.
    QStringList previewLines() const;

private:
    void refresh();
    void rebuildPreview();

    ApiClient& m_api;
    Company m_company;
    FileSaver& m_saver;
    dossier_import::ImportState m_state;
    std::unique_ptr<DossierImportCopy> m_copy;
    int m_generation = 0;
    int m_pickGeneration = 0;

    QLabel* m_intro = nullptr;
    SegmentedControl* m_kinds = nullptr;
    QLabel* m_help = nullptr;
    QPushButton* m_pick = nullptr;
    QPushButton* m_template = nullptr;
    QCheckBox* m_update = nullptr;
    QProgressBar* m_progress = nullptr;
    ToneLabel* m_error = nullptr;
    ToneLabel* m_done = nullptr;
    QWidget* m_preview = nullptr;
    QVBoxLayout* m_previewLines = nullptr;
    QLabel* m_docsTitle = nullptr;
    QLabel* m_docsBody = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace kv
