/*
 * Declares the lookup widget together with the options it is built from and the state its
 * asynchronous work shares. The owner sets the country, listens for sheetFetched and busyChanged,
 * and can read the mode, hits and message at any time. Capabilities, name searches, sheet fetches
 * and hit checks each keep their own members, so they can overlap without overwriting one another.
 */
#pragma once
// The field that fetches a company's official register data: it searches the register by
// name as the user types where the service offers it, or takes a VAT or enterprise number,
// and hands the fetched sheet to its owner.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

#include "features/dossiers/logic/lookup_state.h"
#include "util/async_options.h"

class QLabel;
class QPushButton;

namespace kv {

class ApiClient;
class KitGlyph;
class LookupPopup;
class LookupSourceBadge;
class LookupTextField;

class CompanyLookupField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString country;
        QString companyToken;
        lookup::LogoMap logos;
        // Changes only the wording of the button, not what is fetched.
        bool refresh = false;
        QString initialText;
        int optionsWidth = 560;
    };
    CompanyLookupField(ApiClient* api, Options options, QWidget* parent = nullptr);

    void setCountry(const QString& country);
    // Tests shorten the quiet time before a search.
    void setDebounce(std::chrono::milliseconds d) { m_runner.setDebounce(d); }

    QString text() const;
    bool isSearchMode() const;
    bool capabilitiesLoaded() const { return m_caps.has_value(); }
    bool isBusy() const { return m_busy; }
    bool isSearching() const { return m_searching; }
    QString messageText() const;
    const std::vector<CompanyLookupHit>& hits() const { return m_hits; }
    LookupPopup* popup() const { return m_popup; }
    LookupTextField* field() const { return m_field; }
    QPushButton* detectButton() const { return m_detect; }
    LookupSourceBadge* badge() const { return m_badge; }

Q_SIGNALS:
    // Not sent for a number found invalid. isBusy() is still true while the slots run.
    void sheetFetched(const kv::CompanySheet& sheet);
    void busyChanged(bool busy);

private:
    void loadCapabilities();
    void onTextEdited(const QString& text);
    void showHits();
    void choose(int index);
    void submit();
    void detect();
    void fetchSheet(QString text, bool fromHit);
    QCoro::Task<void> runFetch(QString text);
    void verifyLive(const std::vector<CompanyLookupHit>& hits);
    QCoro::Task<void> verifyWorker(std::shared_ptr<std::vector<CompanyLookupHit>> queue);
    void setBusy(bool busy);
    void rebuild();

    // Not owned; it must outlive the field and the requests already started.
    ApiClient* m_api;
    Options m_options;
    LookupTextField* m_field;
    QPushButton* m_detect;
    LookupSourceBadge* m_badge;
    KitGlyph* m_messageIcon;
    QLabel* m_message;
    QWidget* m_messageRow;
    LookupPopup* m_popup;
    AsyncOptions<CompanyLookupHit> m_runner;
    // Empty while loading, and the input stays disabled until it is set.
    std::optional<LookupCapabilities> m_caps;
    // This flag and the next can be set by a reply and are cleared only by a change of country.
    bool m_notConfigured = false;
    bool m_searchUnsupported = false;
    bool m_searching = false;
    bool m_noResults = false;
    bool m_busy = false;
    std::optional<QString> m_info, m_error;
    // Keyed by the hit's identifier and kept between searches, so a company found again shows its
    // verdict at once.
    QHash<QString, QuickVerifyResult> m_verdicts;
    QSet<QString> m_verifying;
    // The position here is the row number in the popup.
    std::vector<CompanyLookupHit> m_hits;
    int m_capsGeneration = 0;
};

} // namespace kv
