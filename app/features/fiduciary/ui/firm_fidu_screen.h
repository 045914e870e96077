#pragma once
// The firm's fiduciary tools, across its dossiers: the deadlines of every dossier, which open
// that dossier on its obligations, and the engagement-letter template. A page pushed over the
// dossier list; each tab's pane lives only while its tab is shown.
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "models/json_read.h"
#include "session/screen_scope.h"

class QLabel;
class QVBoxLayout;

namespace kv {

class ApiClient;
class FiduTabbedView;

class FirmFiduScreen : public QWidget {
    Q_OBJECT
public:
    FirmFiduScreen(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent = nullptr);
    FiduTabbedView* tabs() const { return m_tabs; }

private:
    FiduTabbedView* m_tabs = nullptr;
};

class FirmDeadlinesPane : public QWidget {
    Q_OBJECT
public:
    FirmDeadlinesPane(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent = nullptr);
    // The window shown again fetches nothing.
    void chooseDays(int days);
    int days() const { return m_days; }
    // Opens the dossier of `token` on its obligations; an empty token does nothing.
    QCoro::Task<void> openDossier(QString token);

private:
    void reload();

    ApiClient& m_api;
    ScreenScope m_scope;
    QString m_firm;
    int m_days;
    QVBoxLayout* m_area = nullptr;
};

class LetterTemplatePane : public QWidget {
    Q_OBJECT
public:
    LetterTemplatePane(ApiClient& api, QString firm, QWidget* parent = nullptr);
    QCoro::Task<void> save();
    QPlainTextEdit* editor() const { return m_editor; }

private:
    QWidget* body(const Json& profile);

    ApiClient& m_api;
    QString m_firm;
    QPointer<QPlainTextEdit> m_editor;
    bool m_filled = false;
};

} // namespace kv
