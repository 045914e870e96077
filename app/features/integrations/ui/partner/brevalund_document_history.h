#pragma once
// What happened to one document on the sibling product's side, read live each time the dialog
// opens or is refreshed: one row per event, or the notice the answer calls for.
#include <QString>
#include <QWidget>

#include <cstdint>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace kv {

class ApiClient;

class BrevalundDocumentHistory : public QWidget {
    Q_OBJECT
public:
    BrevalundDocumentHistory(ApiClient& api, DossierToken companyToken, std::int64_t documentId, const QString& label,
                             QWidget* parent = nullptr);
    ~BrevalundDocumentHistory() override;

    // A new request; the body follows the newest only.
    void refresh();
    bool isLoading() const { return m_loading; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> load(std::uint64_t generation);
    void showBody(QWidget* body);
    ApiClient& m_api;
    DossierToken m_token;
    std::int64_t m_documentId;
    std::uint64_t m_generation = 0;
    bool m_loading = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
};

namespace partner {
// The history in a dialog at most 720 by 640; completes when it closes. (The documents tab's
// door of the same name finds it through the registry.)
QCoro::Task<void> showBrevalundDocumentHistory(QWidget* context, ApiClient& api, DossierToken dossier,
                                               std::int64_t documentId, QString label);
} // namespace partner

} // namespace kv
