#pragma once
// The dossier's party categories: their counts, adding one, renaming one (onto an existing name
// merges both) and removing one from its parties.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/controls/list_paging.h"
#include "kit/navigation/focus_path.h"
#include "models/third_party.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;

// Shows the dialog over `context`'s window; answers whether a category was added, renamed or
// removed (the list of parties then reloads).
QCoro::Task<bool> showThirdPartyCategoriesDialog(QWidget* context, ApiClient& api, DossierToken companyToken);

// Asks a category's name: the trimmed name, none when cancelled, dismissed or left empty.
QCoro::Task<std::optional<QString>> askCategoryName(QWidget* over, QString title, QString hint = {},
                                                    QString initial = {});

class ThirdPartyCategoriesPanel : public QWidget {
    Q_OBJECT
public:
    ThirdPartyCategoriesPanel(ApiClient& api, DossierToken companyToken, QWidget* parent = nullptr);

    QCoro::Task<void> add();
    QCoro::Task<void> rename(ThirdPartyCategory category);
    QCoro::Task<void> remove(ThirdPartyCategory category);

    bool isBusy() const { return m_busy; }
    bool changed() const { return m_changed; }
    const std::optional<std::vector<ThirdPartyCategory>>& categories() const { return m_categories; }
    QString errorText() const { return m_error; }
    // How many categories have a row: a page at a time, the list being the service's.
    int shownRows() const { return m_shown; }

Q_SIGNALS:
    void settled();

private:
    using Call = std::function<QCoro::Task<std::vector<ThirdPartyCategory>>()>;
    // One call; its answer is the whole list. Callers name the call in a local first (g++ 12
    // frees a temporary built inside a co_await expression twice).
    QCoro::Task<void> run(Call call, bool change);
    void redraw();
    void fillRows();

    ApiClient& m_api;
    DossierToken m_token;
    std::optional<std::vector<ThirdPartyCategory>> m_categories;
    QString m_error;
    bool m_busy = false;
    bool m_changed = false;

    QLineEdit* m_name = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_errorLabel = nullptr;
    QVBoxLayout* m_rows = nullptr;
    ListPaging m_paging;
    int m_shown = 0;
    // The keyboard's place in the rows while a call keeps their buttons disabled.
    FocusHold m_focus;
};

} // namespace kv
