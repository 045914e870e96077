#pragma once
// A dossier's bank side: statement lines with the service's matching proposals, booking
// them one by one or all matched lines at once, setting them aside; the CODA statement
// files (list, readable PDF, raw file, a period's ZIP, generation); the payment-card
// statements with their lines and files. The single-file downloads are kept by the offline
// layer so that they open again without a connection.
#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

#include "models/bank.h"
#include "models/card_statement.h"
#include "models/dossier_token.h"
#include "models/paged_result.h"
#include "services/api_group.h"
#include "util/decimal.h"

namespace kv {

struct BankTransactionFilter {
    std::optional<QString> accountPrefix{}; // not sent when empty
    std::optional<Decimal> amountMax{};
    std::optional<Decimal> amountMin{};
    QDate from{};
    std::optional<std::int64_t> journalId{};
    QString q{};                     // not sent when empty
    std::optional<QString> status{}; // "pending", "booked", "ignored"
    QDate to{};
    bool unmatched = false;
};

class ApiClientBank : ApiGroup {
public:
    // Always the first page of 200 lines.
    QCoro::Task<PagedResult<BankTransaction>> bankTransactions(DossierToken company, BankTransactionFilter filter);
    // The number of proposals the service's automatic matching made.
    QCoro::Task<std::int64_t> matchBankTransactions(DossierToken company);
    QCoro::Task<BankTransaction> bookBankTransaction(DossierToken company, std::int64_t transactionId,
                                                     std::optional<std::int64_t> accountId,
                                                     std::optional<QString> label,
                                                     std::optional<std::int64_t> thirdPartyId);
    QCoro::Task<BankTransaction> ignoreBankTransaction(DossierToken company, std::int64_t transactionId, bool restore);
    // `includeMedium` also books the medium-confidence proposals.
    QCoro::Task<BookMatchedResult> bookMatchedBankTransactions(DossierToken company, bool includeMedium);

    // Always the first 50 files.
    QCoro::Task<PagedResult<CodaFile>> codaFiles(DossierToken company, QDate from,
                                                 std::optional<std::int64_t> journalId, QDate to);
    QCoro::Task<QByteArray> codaFilePdf(DossierToken company, std::int64_t fileId);
    QCoro::Task<QByteArray> downloadCodaFile(DossierToken company, std::int64_t fileId);
    QCoro::Task<QByteArray> downloadCodaZip(DossierToken company, QDate from, QDate to);
    // How many files the service generated; 0 for none.
    QCoro::Task<std::int64_t> generateCoda(DossierToken company);

    QCoro::Task<CardStatementsResult> cardStatements(DossierToken company, QDate from, QDate to);
    QCoro::Task<CardStatement> cardStatement(DossierToken company, std::int64_t statementId);
    QCoro::Task<QByteArray> downloadCardStatement(DossierToken company, std::int64_t statementId);

    // ---- building blocks, public for their tests ---------------------------------------------
    static Json transactionsQuery(const BankTransactionFilter& filter);
    static Json bookBody(std::optional<std::int64_t> accountId, const std::optional<QString>& label,
                         std::optional<std::int64_t> thirdPartyId);
    static std::int64_t proposals(const Json& answer);
    static std::int64_t proposals(const JsonView& answer);
    static std::int64_t generatedCount(const Json& answer);
    static std::int64_t generatedCount(const JsonView& answer);
    static CardStatement statement(const Json& answer);
    static CardStatement statement(const JsonView& answer);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientBank(ApiClient& api) : ApiGroup(api) {}
    // A byte download of `path` that the offline layer keeps under the path's download key.
    QCoro::Task<QByteArray> keptBytes(QString path);
};

} // namespace kv
