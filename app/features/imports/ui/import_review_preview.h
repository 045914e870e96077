#pragma once
// The file of an import under review, beside the form: its PDF or its picture, else a card
// naming the file with a way to open it with the system. The address is resolved first (the
// import's own, else the service's file address, made a preview address).
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/document_import.h"

class QStackedLayout;

namespace kv {

class ApiClient;

class ImportReviewPreview : public QWidget {
    Q_OBJECT
public:
    ImportReviewPreview(ApiClient& api, QString companyToken, DocumentImport imp, QWidget* parent = nullptr);

    const std::optional<QString>& url() const { return m_url; }
    bool failed() const { return m_failed; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> resolve();
    QCoro::Task<void> loadImage();
    void showResolved();
    void showFallback(const QString& messageKey);
    void setContent(QWidget* content);

    ApiClient& m_api;
    QString m_token;
    DocumentImport m_import;
    std::optional<QString> m_url;
    bool m_failed = false;
    bool m_started = false;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_content;
};

} // namespace kv
