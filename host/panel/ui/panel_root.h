#pragma once
// The widget that fills the panel's window: the locked screen, the settings, a spinner, a
// phase's message or the main view, chosen from the model's state on every change.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "panel_model.h"

class QAbstractButton;
class QLabel;
class QStackedLayout;
class QPropertyAnimation;
class QParallelAnimationGroup;

namespace kv::panel {

class QxCapsuleButton;
class QxSearchField;
class QxSymbolButton;
class QxCabinetView;
class QxDossierView;
class QxPreviewView;
class QxSettingsView;

// What the root shows, by the first rule that holds.
enum class QxRootScreen { locked, settings, loading, main, noSession, expired, offline, unavailable };
QxRootScreen rootScreen(const QxPanelState& state);

// A symbol, a title, a detail and one button, centred.
class QxMessageView : public QWidget {
    Q_OBJECT
public:
    explicit QxMessageView(QWidget* parent = nullptr);
    void set(const QString& symbol, const QString& title, const QString& detail, const QString& action);
    QxCapsuleButton* button() const { return m_button; }

private:
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_detail;
    QxCapsuleButton* m_button;
};

// The top bar with the way back and the crumbs, the search bar, the content that slides
// between home, dossier and preview, and the footer.
class QxMainView : public QWidget {
    Q_OBJECT
public:
    explicit QxMainView(QxPanelModel& model, QWidget* parent = nullptr);
    void refresh();
    QxSearchField* searchField() const { return m_search; }
    QWidget* content() const { return m_current; }
    bool sliding() const;

private:
    enum class Level { home, dossier, preview };
    void showLevel(Level level);

    QxPanelModel& m_model;
    QWidget* m_mark;
    QxSymbolButton* m_back;
    QWidget* m_firm;
    QAbstractButton* m_dossierCrumb;
    QLabel* m_previewCrumb;
    QLabel* m_crumbArrow1;
    QLabel* m_crumbArrow2;
    QWidget* m_searchBox;
    QxSearchField* m_search;
    QWidget* m_searchSpinner;
    QxSymbolButton* m_clear;
    QWidget* m_contentArea;
    QWidget* m_current = nullptr;
    std::optional<Level> m_level;
    QPointer<QParallelAnimationGroup> m_slide;
    QLabel* m_hints;
    QxCapsuleButton* m_openApp;
};

class QxPanelRoot : public QWidget {
    Q_OBJECT
public:
    explicit QxPanelRoot(QxPanelModel& model, QWidget* parent = nullptr);
    QxRootScreen screen() const { return m_screen; }
    QxMainView* mainView() const { return m_main; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QxPanelModel& m_model;
    QStackedLayout* m_stack;
    QxMessageView* m_message;
    QWidget* m_spinner;
    QxMainView* m_main;
    QxSettingsView* m_settings;
    QxRootScreen m_screen = QxRootScreen::loading;
    QString m_traced;
};

} // namespace kv::panel
