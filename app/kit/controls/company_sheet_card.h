#pragma once
// The official register sheet the service keeps for a company: name and status, other names,
// legal form, numbers, address, contacts, Peppol registration, activity codes and
// establishments, beside a location panel with a map picture and links to map services.
//
// The card loads the sheet through the function its owner hands it (a dossier's, a third
// party's), may offer a refresh its owner runs, and says when the sheet was last updated in
// the user's time zone. Embedded, it draws no frame of its own (the third party's sheet).
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

#include "models/lookup.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv {

class Spinner;

class CompanySheetCard : public QWidget {
    Q_OBJECT
public:
    using Load = std::function<QCoro::Task<SheetResponse>()>;
    using Refresh = std::function<QCoro::Task<void>()>;

    struct Options {
        QString zone;          // the user's time zone, for the update line ("Europe/Brussels" when empty)
        bool embedded = false; // no card frame around it
    };

    // Loads at once through `load`.
    CompanySheetCard(Load load, Options options, QWidget* parent = nullptr);
    // Shows an answer already at hand; it has nothing to reload.
    explicit CompanySheetCard(SheetResponse answer, Options options = {.zone = {}, .embedded = true},
                              QWidget* parent = nullptr);

    // The service fetches the sheet again through `refresh`, then the card reloads; none takes
    // the refresh button away.
    void setRefresh(Refresh refresh);
    // A new key reloads, keeping the sheet shown under the progress line meanwhile.
    void setReloadKey(int key);
    void reload();

    const std::optional<SheetResponse>& answer() const { return m_answer; }
    bool isLoading() const { return m_loading; }
    bool isRefreshing() const { return m_refreshing; }
    QPushButton* refreshButton() const { return m_refreshButton; }

    // The text of the status badge: active, ceased, or the register's own word.
    static QString statusText(const CompanySheet& sheet);

Q_SIGNALS:
    // A load finished, successfully or not.
    void settled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> loadQuietly();
    struct LoadOutcome {
        std::exception_ptr failure;
    };
    QCoro::Task<LoadOutcome> runLoad();
    QCoro::Task<void> runRefresh();
    void rebuild();
    void followLanguage();
    void refreshHeader();
    QWidget* content(const SheetResponse& answer);
    QWidget* details(const CompanySheet& sheet);
    QWidget* locationPanel(const CompanySheet& sheet, const SheetMap& map);
    void open(const QUrl& url, const QString& shown);
    void copyNumber(const QString& number);

    Load m_load;
    Refresh m_refresh;
    Options m_options;
    int m_reloadKey = 0;
    int m_loadGeneration = 0;
    std::optional<SheetResponse> m_answer;
    std::exception_ptr m_error;
    bool m_loading = false;
    bool m_refreshing = false;
    bool m_wide = true;

    QWidget* m_frame = nullptr;
    QPushButton* m_refreshButton = nullptr;
    Spinner* m_refreshSpinner = nullptr;
    QWidget* m_sourceBadge = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_updated = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace kv
