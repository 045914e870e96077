#pragma once
// The pairs of a dossier's documents the service suspects to be duplicates, each with its
// likeness and reasons, compared one at a time in the documents' resolver. Closing it says
// whether a pair was merged or set apart meanwhile, so that the report is run again.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/data_quality.h"

class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;

class DuplicatePairsDialog : public QWidget {
    Q_OBJECT
public:
    DuplicatePairsDialog(ApiClient& api, Company company, QWidget* parent = nullptr);

    const std::optional<std::vector<DuplicatePair>>& pairs() const { return m_pairs; }
    const std::optional<QString>& error() const { return m_error; }
    bool changed() const { return m_changed; }
    QPushButton* refreshButton() const { return m_refresh; }

    QCoro::Task<void> load();
    QCoro::Task<void> compare(DuplicatePair pair);

Q_SIGNALS:
    void loaded();

private:
    void showState();

    ApiClient& m_api;
    Company m_company;
    std::optional<std::vector<DuplicatePair>> m_pairs;
    std::optional<QString> m_error;
    bool m_changed = false;
    std::uint64_t m_generation = 0;
    QPushButton* m_refresh = nullptr;
    QVBoxLayout* m_body = nullptr;
};

// Shows the dialog over the window of `context`: whether a pair changed when closed with its
// button, none when closed beside it.
QCoro::Task<std::optional<bool>> showDuplicatePairsDialog(QWidget* context, ApiClient& api, Company company);

} // namespace kv
