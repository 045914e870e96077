#pragma once
// The panel's screens below the main view's bars: the home of dossiers, one dossier with its
// search, the preview of a document, and the settings. Each draws itself from the model on
// every change and keeps no state of its own.
#include <QBuffer>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "panel_model.h"

class QLabel;
class QGridLayout;
class QPdfDocument;
class QPdfView;
class QStackedWidget;
class QVBoxLayout;

namespace kv {
class Spinner;
}

namespace kv::panel {

class QxAvatar;
class QxCapsuleButton;
class QxQuickAction;
class QxRowsView;
class QxSwitch;
class QxSymbolButton;
class QxTile;

// A view's state on the kv.ui lines, once per change (`last` holds the line told before): what
// the journeys wait for.
void traceOnce(QString& last, const QString& line);

// Turns a PDF's or a picture's bytes into what the preview shows.
QxPreviewKind decodePreview(const QByteArray& bytes);

class QxCabinetView : public QWidget {
    Q_OBJECT
public:
    explicit QxCabinetView(QxPanelModel& model, QWidget* parent = nullptr);
    void refresh();
    QxRowsView* rowsView() const { return m_rows; }

private:
    QxPanelModel& m_model;
    QWidget* m_tiles;
    QWidget* m_actions;
    QList<QxTile*> m_tileButtons;
    QList<QxQuickAction*> m_actionButtons;
    QxRowsView* m_rows;
};

class QxDossierView : public QWidget {
    Q_OBJECT
public:
    explicit QxDossierView(QxPanelModel& model, QWidget* parent = nullptr);
    void refresh();
    QxRowsView* rowsView() const { return m_rows; }

private:
    QxPanelModel& m_model;
    QWidget* m_header;
    QWidget* m_compact;
    QxAvatar* m_avatar;
    QxAvatar* m_compactAvatar;
    QLabel* m_name;
    QLabel* m_subtitle;
    QxSymbolButton* m_pin;
    QList<QLabel*> m_factLabels, m_factValues;
    QList<QLabel*> m_chips;
    QLabel* m_vatLine;
    QLabel* m_compactName;
    QLabel* m_compactVat;
    QStackedWidget* m_content;
    QWidget* m_shortcuts;
    QLabel* m_typeHint;
    QGridLayout* m_shortcutGrid;
    QList<QxQuickAction*> m_shortcutButtons;
    QxRowsView* m_rows;
    QLabel* m_message;
    QWidget* m_spinnerPage;
    QString m_traced;
};

class QxPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit QxPreviewView(QxPanelModel& model, QWidget* parent = nullptr);
    ~QxPreviewView() override;
    void refresh();
    // Whether a PDF stands on screen (for the screens' tests).
    bool showsPdf() const;

private:
    QxPanelModel& m_model;
    QStackedWidget* m_content;
    QWidget* m_spinnerPage;
    QLabel* m_failed;
    QPdfView* m_pdfView;
    QLabel* m_image;
    QxCapsuleButton* m_download;
    QxCapsuleButton* m_openApp;
    QLabel* m_saved;
    // The document read from the bytes in memory: no file is written for a preview.
    QPdfDocument* m_document;
    std::unique_ptr<QBuffer> m_buffer;
    QByteArray m_shownBytes;
    QString m_traced, m_tracedSave;
};

class QxSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit QxSettingsView(QxPanelModel& model, QWidget* parent = nullptr);
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QxPanelModel& m_model;
    QLabel* m_title;
    QList<QLabel*> m_rowTitles;
    QList<QxSwitch*> m_switches;
    QLabel* m_hotKeyHelp;
    QLabel* m_offlineHelp;
    QLabel* m_offlineStatus;
    QxCapsuleButton* m_quit;
    QString m_traced;
};

} // namespace kv::panel
