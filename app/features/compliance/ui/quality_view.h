#pragma once
// The dossier's data-quality tab: the service's checks of its books with their score, a filter
// between the open and the conforming ones, and one card per check that explains it, unfolds
// its details and leads to the tab where it is fixed (the duplicates to their pairs dialog).
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "features/compliance/logic/quality_rules.h"
#include "models/company.h"
#include "models/data_quality.h"
#include "util/live_query.h"

class QScrollArea;
class QVBoxLayout;

namespace kv {

class ApiClient;
class ShortcutScope;

class QualityView : public QWidget {
    Q_OBJECT
public:
    using OpenTab = std::function<void(const QString& tab)>;
    // `zone`: the user's time zone, in which the last check's time is shown.
    QualityView(ApiClient& api, Company company, QString zone, OpenTab openTab, QWidget* parent = nullptr);
    ~QualityView() override;

    LiveQuery<QualityReport>& query() { return *m_query; }
    quality::Filter filter() const { return m_filter; }
    const QSet<QString>& expanded() const { return m_expanded; }
    void setFilter(quality::Filter filter);
    void toggleDetail(const QString& code);
    // Opens the pairs dialog over the window; reruns the report when it closes after a change.
    QCoro::Task<void> showDuplicatePairs();

private:
    QWidget* buildPage(const QualityReport& report);
    QWidget* summary(const QualityReport& report, int open);
    QWidget* tile(const QualityCheck& check);
    QWidget* detailPanel(const QualityCheck& check);
    void fillList();
    void fillRows();
    void open(const QualityCheck& check);

    ApiClient& m_api;
    Company m_company;
    QString m_zone;
    OpenTab m_openTab;
    LiveQuery<QualityReport>* m_query = nullptr;
    quality::Filter m_filter = quality::Filter::all;
    QSet<QString> m_expanded;
    QualityReport m_report;
    QPointer<QWidget> m_filterBar;
    QPointer<QVBoxLayout> m_list;
    QPointer<QScrollArea> m_scroll;
    // Puts the page back at its place once the rebuilt cards have their heights (they take
    // them as they show, after the rebuild); gone once it has, or at the next rebuild.
    QPointer<QObject> m_scrollKeeper;
    ShortcutScope* m_shortcuts = nullptr;
};

} // namespace kv
