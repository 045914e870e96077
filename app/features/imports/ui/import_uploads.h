#pragma once
// The uploads of one documents tab: its batch controller, the drop target over the tab, the
// file picker and the panel in the tab's slot, which shows while the batch has rows.
#include <QPointer>

#include "features/documents/logic/import_uploads_entry.h"
#include "features/imports/logic/import_batch_controller.h"
#include "models/company.h"

namespace kv {

class ImportDropZone;
class ImportPanel;

class DocumentImportUploads : public ImportUploads {
    Q_OBJECT
public:
    DocumentImportUploads(ApiClient& api, Company company, QWidget* view, QWidget* panelSlot,
                          TickerFactory tickers = qtTickers());
    ~DocumentImportUploads() override;

    void addFiles(const QStringList& files) override;
    QCoro::Task<QStringList> pickFiles() override;
    void forget(std::int64_t importId) override { m_controller->forget(importId); }
    void replace(const DocumentImport& updated) override { m_controller->replace(updated); }

    ImportBatchController& controller() { return *m_controller; }
    ImportPanel* panel() const { return m_panel; }
    ImportDropZone* dropZone() const { return m_dropZone; }

private:
    QCoro::Task<void> review(ImportBatchItemPtr item);
    QCoro::Task<void> compare(ImportBatchItemPtr item);

    ApiClient& m_api;
    Company m_company;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_slot;
    std::unique_ptr<ImportBatchController> m_controller;
    ImportPanel* m_panel = nullptr;
    ImportDropZone* m_dropZone = nullptr;
    std::size_t m_finishedSeen = 0;
};

// The extensions the picker offers, lower case.
QStringList importPickerExtensions();

} // namespace kv
