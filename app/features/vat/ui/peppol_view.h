#pragma once
// The dossier's Peppol tab: its registration on the e-invoicing network as the service holds it
// with the access-point provider, with rechecking, registering and deregistering; under it the
// delivery switches, the document types the dossier exchanges (and the network's catalogue), a
// participant look-up and the provider's call log. Every action is one call on the service, and
// every answer that carries a registration state replaces the one on screen.
//
// One status action runs at a time (`busy`); switches save side by side, each guarded by its
// own name; the look-up and the log do not look at `busy`.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "features/vat/logic/peppol_rules.h"
#include "models/company.h"
#include "models/peppol.h"
#include "util/live_query.h"

class QLineEdit;
class QVBoxLayout;

namespace kv {

class ApiClient;

class PeppolView : public QWidget {
    Q_OBJECT
public:
    // `onSelectTab`: opens another tab of the workspace by its id (the dossier settings).
    PeppolView(ApiClient& api, Company company, QString zone, std::function<void(const QString& tab)> onSelectTab,
               QWidget* parent = nullptr);
    ~PeppolView() override;

    LiveQuery<PeppolStatus>& statusQuery() { return *m_query; }
    LiveQuery<std::vector<PeppolApiLog>>& logsQuery() { return *m_logs; }
    bool busy() const { return m_busy; }
    const QSet<QString>& savingFlags() const { return m_savingFlags; }
    bool logsExpanded() const { return m_logsExpanded; }
    PeppolLookupMode lookupMode() const { return m_lookupMode; }
    const QString& lookupCountry() const { return m_lookupCountry; }
    bool lookupBusy() const { return m_lookupBusy; }
    const std::optional<PeppolLookupResult>& lookupResult() const { return m_lookupResult; }
    const std::optional<QString>& lookupError() const { return m_lookupError; }

    // What the buttons run, awaited by them (and by tests).
    QCoro::Task<void> refresh();
    QCoro::Task<void> registerDossier();
    QCoro::Task<void> deregister();
    QCoro::Task<void> toggle(QString name, bool value);
    QCoro::Task<void> lookup();
    QCoro::Task<void> siblingRequest(QString type);
    QCoro::Task<void> openCatalogue();

    void setLookupMode(PeppolLookupMode mode);
    void setLookupCountry(const QString& country);
    void setLookupText(const QString& text);
    void setLogsExpanded(bool open);

Q_SIGNALS:
    // A running flag, the look-up or the log card changed.
    void stateChanged();

private:
    // Writes what the screen shows on the "kv.ui" lines end-to-end runs follow.
    void traceState() const;
    // One call that answers the status: busy while it runs, its answer shown and announced with
    // `doneKey`; a refusal is shown, and the status asked again when `reloadOnRefusal`.
    QCoro::Task<void> runStatusCall(std::function<QCoro::Task<PeppolStatus>()> call, QString doneKey,
                                    bool reloadOnRefusal);
    QWidget* buildCards(const PeppolStatus& status);
    void fillStatus();
    void fillTransport();
    void fillDocuments();
    void fillLookup();
    void fillLogs();
    void setBusy(bool busy);
    void snack(const QString& text, bool error = false);
    QCoro::Task<bool> confirmDanger(QString name, QString title, QString text, QString yes, bool red);

    ApiClient& m_api;
    Company m_company;
    QString m_zone;
    std::function<void(const QString&)> m_onSelectTab;
    QPointer<LiveQuery<PeppolStatus>> m_query;
    QPointer<LiveQuery<std::vector<PeppolApiLog>>> m_logs;

    bool m_busy = false;
    QSet<QString> m_savingFlags;
    bool m_logsExpanded = false;
    PeppolLookupMode m_lookupMode = PeppolLookupMode::identifier;
    QString m_lookupText;
    QString m_lookupCountry;
    bool m_lookupBusy = false;
    std::optional<PeppolLookupResult> m_lookupResult;
    std::optional<QString> m_lookupError;

    // The holders of the five cards inside the current answer's body.
    QPointer<QWidget> m_statusCard;
    QPointer<QWidget> m_transportCard;
    QPointer<QWidget> m_documentsCard;
    QPointer<QWidget> m_lookupCard;
    QPointer<QWidget> m_logsCard;
    QPointer<QLineEdit> m_lookupInput;
};

} // namespace kv
