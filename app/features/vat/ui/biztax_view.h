#pragma once
// The corporate-tax preparation page of one dossier and fiscal year: the service's preparation
// item by item in the order of the tax administration's screens, each value ready to copy in
// the form its filing application accepts, with ticks kept on this device for the items already
// entered there. It also saves the service's CSV and prints or saves its own PDF. It files
// nothing.
//
// The page is rebuilt from its state on every change; the scroll position is kept.
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "features/vat/logic/biztax_done_marks.h"
#include "features/vat/logic/biztax_preparation.h"
#include "models/company.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kv {

class ApiClient;
class Preferences;

class BiztaxView : public QWidget {
    Q_OBJECT
public:
    BiztaxView(ApiClient& api, Company company, FiscalYear fiscalYear, Preferences& store, QWidget* parent = nullptr);

    // Pushes the page over `context`'s window; completes when it is closed.
    static QCoro::Task<void> open(QWidget* context, ApiClient& api, Company company, FiscalYear fiscalYear);

    // Asks the service for a new preparation; the body waits for it.
    void reload();
    void setFilter(BiztaxFilter filter);
    void setHideZero(bool hide);
    // Ticks (or unticks) an item, flips it without a value; written at once.
    void toggle(const QString& key, std::optional<bool> value = std::nullopt);
    // Puts `text` on the clipboard and, with a key, ticks that item.
    void copy(const QString& text, const std::optional<QString>& doneKey = std::nullopt);
    // What the buttons run, awaited by them (and by tests).
    QCoro::Task<void> resetMarks();
    QCoro::Task<void> saveCsv();
    QCoro::Task<void> savePdf(bool print);

    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool wide() const { return m_wide; }
    const QStringList& doneKeys() const { return m_marks.keys(); }
    const BiztaxPreparation& preparation() const { return m_preparation; }

Q_SIGNALS:
    // The body was rebuilt (an answer, a failure, a tick, a filter, a busy mark).
    void stateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load();
    void leave();
    void rebuild();
    void setBusy(bool busy);
    void showFailure(std::exception_ptr failure);
    bool isDone(const QString& key) const { return m_marks.contains(key); }
    bool wideWindow() const;

    QWidget* buildBody();
    QWidget* buildFailure();
    QWidget* noticeBox();
    QWidget* progressCard();
    QWidget* sectionCard(const BiztaxSection& section);
    QWidget* fieldRow(const BiztaxSection& section, const BiztaxField& field);
    QWidget* valueCell(const BiztaxField& field, const Json& value, bool start, const QString& key);

    ApiClient& m_api;
    Company m_company;
    FiscalYear m_fiscalYear;
    BiztaxDoneMarks m_marks;
    BiztaxPreparation m_preparation;
    bool m_answered = false;
    bool m_loading = false;
    QString m_failure;
    std::int64_t m_generation = 0;
    BiztaxFilter m_filter = BiztaxFilter::all;
    bool m_hideZero = false;
    bool m_busy = false;
    bool m_wide = true;

    QLabel* m_title = nullptr;
    QVBoxLayout* m_bodyArea = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QScrollArea> m_scroll;
};

} // namespace kv
