#pragma once
// Moving dossiers between accounting firms, the dossiers a user still reaches through firms
// he has left, and importing a dossier's accounts, third parties or entries from a file.
// Every call is live: never answered from the offline cache nor queued.
#include <QByteArray>
#include <QString>

#include "models/dossier_token.h"
#include "services/api_group.h"
#include "services/record_answers.h"

namespace kv {

class ApiClientTransfer : ApiGroup {
public:
    // The dialog reads the rows from "items" and the right to act from "can_manage".
    QCoro::Task<Json> dossierTransfers(QString firm);
    QCoro::Task<Json> claimDossierTransfer(QString firm, QString code);
    QCoro::Task<Json> acceptDossierTransfer(QString firm, QString transferToken);
    QCoro::Task<Json> refuseDossierTransfer(QString firm, QString transferToken);
    QCoro::Task<Json> formerFirmAccesses();
    // kind: "accounts", "third-parties" or "entries". A dry run (commit false) gives the report
    // the dialog shows before the real import. Up to 300 s to send and 300 s for the answer.
    QCoro::Task<Json> dossierImport(DossierToken company, QString kind, bool commit, QString fileName, QString filePath,
                                    bool updateExisting);
    // The CSV template of a kind.
    QCoro::Task<QByteArray> dossierImportTemplate(DossierToken company, QString kind);

    // The answer object, an empty object for any other answer.
    static Json trMap(const Json& body) { return answers::mapOrEmpty(body); }
    static Json trMap(const JsonView& body) { return answers::mapOrEmpty(body); }

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientTransfer(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
