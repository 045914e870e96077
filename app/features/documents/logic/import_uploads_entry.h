#pragma once
// The entry point of a dossier's documents tab onto the uploads of files for import. The
// imports feature provides it; the tab asks it for its uploads (the panel, the drop target and
// the file picker) when it is made. Without a provider the tab has no uploads.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/document_import.h"

class QWidget;

namespace kv {

class ApiClient;

class ImportUploads : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Adds picked or dropped files (local paths) to the batch and uploads them.
    virtual void addFiles(const QStringList& files) = 0;
    // The files the user picks for import; empty when cancelled. A failing dialog throws.
    virtual QCoro::Task<QStringList> pickFiles() = 0;
    // An import decided outside the panel (a review or the resolver opened from the tab's
    // list): its row goes, or shows the import as it now stands.
    virtual void forget(std::int64_t importId) = 0;
    virtual void replace(const DocumentImport& updated) = 0;
    // How the tab opens an import (its review, or the comparison with its duplicates when
    // `duplicate`): the panel's rows open theirs the same way, so that what comes of them is
    // told and reloaded as for the tab's own list. Without one the uploads open it themselves.
    using Opener = std::function<void(const DocumentImport& imp, bool duplicate)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }
Q_SIGNALS:
    // An analysis ended: the imports waiting for validation have changed.
    void finishedChanged();

protected:
    Opener m_opener;
};

// `view` is the tab (the drop target, and the uploads' parent); the panel goes into `panelSlot`,
// which the uploads show while they have rows.
struct ImportUploadsEntry {
    std::function<ImportUploads*(ApiClient& api, const Company& company, QWidget* view, QWidget* panelSlot)> make;
};

} // namespace kv
