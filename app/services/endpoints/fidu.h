#pragma once
// The accounting firm's professional tools over its dossiers and over the firm itself
// (anti-money-laundering file, engagement letters, mandates, legal deadlines, tax and VAT
// filings, migrations, official files). The group works on raw JSON: answers are handed
// over as objects (anything else becomes the empty object) and row lists, and reading them
// is the fiduciary views' business. Every call is live and may wait long for the answer.
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "services/api_group.h"

namespace kv {

class ApiClientFidu : ApiGroup {
public:
    // ---- dossier tools --------------------------------------------------------------
    // The dossier's access log (the last 200 entries).
    QCoro::Task<std::vector<Json>> fdAccessLog(DossierToken company);
    QCoro::Task<Json> fdBackups(DossierToken company);
    QCoro::Task<Json> fdSelfEmployed(DossierToken company, std::int64_t fiscalYearId);
    // The fiscal depreciation schedule of the fiscal year.
    QCoro::Task<Json> fdTaxSchedule(DossierToken company, std::int64_t fiscalYearId);
    // Reads back a VAT filing file the user picked.
    QCoro::Task<Json> fdIntervatReread(DossierToken company, bool keepSelfRepresentative, QString fileName,
                                       QString filePath);
    QCoro::Task<Json> fdAml(DossierToken company);
    QCoro::Task<Json> fdAmlUpdate(DossierToken company, Json body);
    // `answers`: question key -> true or false.
    QCoro::Task<Json> fdAmlRisk(DossierToken company, Json answers);
    // Replaces the whole list of beneficial owners.
    QCoro::Task<Json> fdAmlOwners(DossierToken company, std::vector<Json> owners);
    QCoro::Task<Json> fdVatDeclaration(DossierToken company, std::int64_t declarationId);
    // Records the return as replacing an earlier filing; an empty reference sends none.
    QCoro::Task<Json> fdVatReplace(DossierToken company, std::int64_t declarationId,
                                   std::optional<QString> intervatReference = std::nullopt);
    QCoro::Task<std::vector<Json>> fdMandates(DossierToken company);
    QCoro::Task<Json> fdCreateMandate(DossierToken company, Json body);
    QCoro::Task<Json> fdUpdateMandate(DossierToken company, std::int64_t mandateId, Json body);
    QCoro::Task<Json> fdEndMandate(DossierToken company, std::int64_t mandateId);
    QCoro::Task<Json> fdLetter(DossierToken company, std::int64_t letterId);
    QCoro::Task<Json> fdLetterCreate(DossierToken company, Json body);
    // The signed copy goes along only when a file name is given.
    QCoro::Task<Json> fdLetterStatus(DossierToken company, std::int64_t letterId, QString status,
                                     std::optional<QString> signedFileName = std::nullopt, QString signedFilePath = {});
    QCoro::Task<Json> fdBankFile(DossierToken company, QString fileName, QString filePath);
    // A dry run ("commit" false: the service's preview) or the import itself.
    QCoro::Task<Json> fdMigration(DossierToken company, QString source, QString kind, bool commit, QString fileName,
                                  QString filePath, bool updateExisting);
    QCoro::Task<Json> fdIntegrity(DossierToken company);
    QCoro::Task<Json> fdGdprExport(DossierToken company, std::int64_t thirdPartyId);
    QCoro::Task<Json> fdDeadlines(DossierToken company, int year);
    QCoro::Task<Json> fdXbrlCheck(DossierToken company, std::int64_t fiscalYearId, Json extraRubrics, QString scheme);
    QCoro::Task<Json> fdBelcotaxPreview(DossierToken company, int year);
    QCoro::Task<Json> fdCorporateTax(DossierToken company, std::int64_t fiscalYearId);
    QCoro::Task<Json> fdAdvancePayments(DossierToken company, QString estimatedTax, bool smallCompanyFirstYears,
                                        QString taxpayer);
    QCoro::Task<Json> fdAppropriation(DossierToken company, std::int64_t fiscalYearId);
    QCoro::Task<Json> fdAppropriate(DossierToken company, std::int64_t fiscalYearId, Json body);
    // The dossier as raw JSON, and its settings written back under "settings".
    QCoro::Task<Json> fdCompanyRaw(DossierToken company);
    QCoro::Task<Json> fdUpdateCompanySettings(DossierToken company, Json settings);
    QCoro::Task<Json> fdVatOptions(DossierToken company, std::int64_t declarationId, Json options);
    QCoro::Task<Json> fdVatReopen(DossierToken company, std::int64_t declarationId);
    QCoro::Task<Json> fdClientListing(DossierToken company, int year);
    QCoro::Task<Json> fdIntracom(DossierToken company, int year, int period);

    // ---- firm tools ----------------------------------------------------------------
    QCoro::Task<Json> fdFirmDeadlines(QString firm, int days);
    QCoro::Task<Json> fdFirmGlobalAssessment(QString firm);
    QCoro::Task<Json> fdFirmGlobalAssessmentSave(QString firm, QString content);
    QCoro::Task<Json> fdFirmRaw(QString firm);
    QCoro::Task<Json> fdFirmUpdate(QString firm, Json fields);
    QCoro::Task<Json> fdFirmAtypical(QString firm);
    QCoro::Task<Json> fdFirmAtypicalCreate(QString firm, Json record);

    // ---- official files ------------------------------------------------------------
    QCoro::Task<DownloadedFile> fdVatXml(DossierToken company, std::int64_t declarationId,
                                         std::optional<bool> representative = std::nullopt);
    QCoro::Task<DownloadedFile> fdFirmVatConsignment(QString firm, std::vector<std::int64_t> declarationIds,
                                                     QString reference);
    QCoro::Task<DownloadedFile> fdClientListingXml(DossierToken company, int year, bool representative = false,
                                                   std::optional<QString> turnover = std::nullopt);
    QCoro::Task<DownloadedFile> fdIntracomXml(DossierToken company, int year, int period,
                                              std::optional<bool> representative = std::nullopt);
    QCoro::Task<DownloadedFile> fdIntervatRegenerate(DossierToken company, bool keepSelfRepresentative, QString fileName,
                                                     QString filePath);
    QCoro::Task<DownloadedFile> fdXbrlFile(DossierToken company, std::int64_t fiscalYearId, Json extraRubrics,
                                           QString scheme);
    // `fields`: the form's fields in order; blank values are left out.
    QCoro::Task<DownloadedFile> fdBelcotaxFile(DossierToken company, int year, Json fields);
    QCoro::Task<DownloadedFile> fdCorporateTaxCsv(DossierToken company, std::int64_t fiscalYearId);

    // ---- shared routines -----------------------------------------------------------
    static constexpr std::chrono::seconds kLiveTimeout{120};
    // Live: never answered nor queued by the offline layer; receive time-out `timeout`.
    static HttpRequest fdLive(HttpRequest request, std::chrono::seconds timeout = kLiveTimeout,
                              std::optional<ResponseType> type = std::nullopt);
    static QString companySeg(const DossierToken& company);
    // A copy of an object answer, the empty object for anything else.
    static Json fdMap(const Json& body);
    // The "data" list of an object answer, one row per element (a non-object element
    // becomes an empty object); a "data" that is there but is no list fails the read.
    static std::vector<Json> fdRows(const Json& body);
    static std::vector<Json> fdRows(const JsonView& body);
    // A file part streamed from `path` under `fileName`; a file without a path is refused.
    static MultipartFile filePart(const QString& field, const QString& fileName, const QString& path);
    // Sends a byte request; an empty answer fails with "exports.error_empty"; the name comes
    // from the answer's Content-Disposition, else `defaultName`.
    QCoro::Task<DownloadedFile> fdDownload(HttpRequest request, QString defaultName);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientFidu(ApiClient& api) : ApiGroup(api) {}
    QCoro::Task<Json> mapCall(HttpRequest request);
};

} // namespace kv
