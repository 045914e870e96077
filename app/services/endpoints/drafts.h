#pragma once
// The client company's sales document drafts, which the firm lists, reads, edits under a
// lock, renders as PDF and sends, and the mandate that allows the firm to do so. Every call
// reaches the service directly: none is answered from the offline cache or queued.
#include <QString>

#include "services/api_group.h"

namespace kv {

class ApiClientDrafts : ApiGroup {
public:
    // The first 100 drafts.
    QCoro::Task<Json> drafts(QString company);
    QCoro::Task<Json> draft(QString company, QString draftToken);
    QCoro::Task<Json> draftOptions(QString company);
    QCoro::Task<void> lockDraft(QString company, QString draftToken);
    QCoro::Task<void> unlockDraft(QString company, QString draftToken);
    QCoro::Task<Json> updateDraft(QString company, QString draftToken, Json content);
    QCoro::Task<Json> sendDraft(QString company, QString draftToken, QString channel);
    // A temporary address of the rendered PDF.
    QCoro::Task<QString> draftPdfUrl(QString company, QString draftToken);
    QCoro::Task<Json> draftMandate(QString company);
    // `message` is not sent when empty.
    QCoro::Task<Json> requestDraftMandate(QString company, bool edit, QString message, bool send);

    static Json mandateRequestBody(bool edit, const QString& message, bool send);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientDrafts(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
