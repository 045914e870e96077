#pragma once
// The client company's sales document drafts, which the firm lists, reads, edits under a
// lock, renders as PDF and sends, and the mandate that allows the firm to do so. Every call
// reaches the service directly: none is answered from the offline cache or queued.
#include <QString>

#include "models/dossier_token.h"
#include "services/api_group.h"

namespace kv {

class ApiClientDrafts : ApiGroup {
public:
    // The first 100 drafts.
    QCoro::Task<Json> drafts(DossierToken company);
    QCoro::Task<Json> draft(DossierToken company, QString draftToken);
    QCoro::Task<Json> draftOptions(DossierToken company);
    QCoro::Task<void> lockDraft(DossierToken company, QString draftToken);
    QCoro::Task<void> unlockDraft(DossierToken company, QString draftToken);
    QCoro::Task<Json> updateDraft(DossierToken company, QString draftToken, Json content);
    QCoro::Task<Json> sendDraft(DossierToken company, QString draftToken, QString channel);
    // A temporary address of the rendered PDF.
    QCoro::Task<QString> draftPdfUrl(DossierToken company, QString draftToken);
    QCoro::Task<Json> draftMandate(DossierToken company);
    // `message` is not sent when empty.
    QCoro::Task<Json> requestDraftMandate(DossierToken company, bool edit, QString message, bool send);

    static Json mandateRequestBody(bool edit, const QString& message, bool send);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientDrafts(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
