#pragma once
// The firm's fiduciary tools, across its dossiers: the deadlines of every dossier, which open
// that dossier on its obligations, a batch of VAT returns, the firm's anti-money-laundering records, its register of
// atypical operations and the engagement-letter template. A page pushed over the
// dossier list; each tab's pane lives only while its tab is shown.
#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <vector>

#include "features/fiduciary/logic/obligations_rules.h"
#include "features/fiduciary/logic/vat_batch_rules.h"
#include "models/json_read.h"
#include "session/screen_scope.h"

class QVBoxLayout;

namespace kv {

class ApiClient;
class FiduTabbedView;
class SelectField;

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

// The batch's lines, one a dossier in the firm's order, read by one list view that draws each
// line it shows: a firm of hundreds of dossiers makes no widget per line. The ticks are the
// pane's; a tick asked on a line that cannot be ticked is refused.
class VatBatchLines : public QAbstractListModel {
    Q_OBJECT
public:
    VatBatchLines(std::vector<BatchLine> lines, std::function<bool(std::int64_t)> ticked,
                  std::function<void(std::int64_t, bool)> tick, QObject* parent = nullptr);
    const BatchLine& line(int row) const { return m_lines.at(std::size_t(row)); }
    // The row of the dossier `token`, -1 when none.
    int rowOf(const QString& token) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    std::vector<BatchLine> m_lines;
    std::function<bool(std::int64_t)> m_ticked;
    std::function<void(std::int64_t, bool)> m_tick;
};

class VatBatchPane : public QWidget {
    Q_OBJECT
public:
    VatBatchPane(ApiClient& api, QString firm, QDate today, QWidget* parent = nullptr);
    // A year or period chosen, even the same again, empties the selection and reads the list again.
    void choose(int year, int period);
    int year() const { return m_year; }
    int period() const { return m_period; }
    const std::vector<std::int64_t>& selected() const { return m_selected; }
    QCoro::Task<void> generate();
    bool busy() const { return m_busy; }
    // The list shown and its lines; none while the list is read or when it failed.
    QListView* lineList() const { return m_list; }
    VatBatchLines* lines() const { return m_lines; }
    // Reads the list again (a line's retry).
    void retry() { reload(); }

private:
    void reload();
    QWidget* list(const Json& answer);
    void applyCount();

    ApiClient& m_api;
    QString m_firm;
    int m_year = 0;
    int m_period = 1;
    std::vector<std::int64_t> m_selected;
    bool m_busy = false;
    QVBoxLayout* m_area = nullptr;
    QLineEdit* m_reference = nullptr;
    QPushButton* m_generate = nullptr;
    SelectField* m_yearSelect = nullptr;
    SelectField* m_periodSelect = nullptr;
    QPointer<QListView> m_list;
    QPointer<VatBatchLines> m_lines;
};

class FirmAmlPane : public QWidget {
    Q_OBJECT
public:
    FirmAmlPane(ApiClient& api, QString firm, QString zone, QWidget* parent = nullptr);
    QCoro::Task<void> saveSettings();
    QCoro::Task<void> saveAssessment();
    QLineEdit* field(const QString& key) const { return m_fields.value(key); }
    bool saving() const { return m_saving; }

private:
    void reload();
    QWidget* body(const Json& loaded);
    void applySaving();

    ApiClient& m_api;
    QString m_firm;
    QString m_zone;
    FirmAmlForm m_form;
    QString m_content;
    bool m_filled = false;
    bool m_saving = false;
    QVBoxLayout* m_area = nullptr;
    QHash<QString, QPointer<QLineEdit>> m_fields;
    QPointer<QPlainTextEdit> m_assessment;
    QPointer<QLabel> m_refusal;
    QList<QPointer<QPushButton>> m_saves;
};

class AtypicalPane : public QWidget {
    Q_OBJECT
public:
    AtypicalPane(ApiClient& api, QString firm, QString zone, QWidget* parent = nullptr);
    // One creation at a time: a press while one runs records nothing more.
    QCoro::Task<void> create();
    QPlainTextEdit* description() const { return m_description; }
    bool creating() const { return m_creating; }

private:
    void reload();
    QWidget* body(const Json& answer);

    ApiClient& m_api;
    QString m_firm;
    QString m_zone;
    QString m_decision = QStringLiteral("pending");
    bool m_creating = false;
    QVBoxLayout* m_area = nullptr;
    QPointer<QPlainTextEdit> m_description;
    QPointer<QPlainTextEdit> m_analysis;
    QPointer<QLineEdit> m_reference;
    QPointer<QPushButton> m_add;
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
