#pragma once
// The views the documents tab opens that other parts of the application will provide: the
// full document editor, the new customer invoice, sending documents by e-mail, a record's
// history, the sibling product's history of a document, a party's
// sheet and the duplicates of a document. Each is one call here, with the arguments the view
// will take; until the view exists the call opens a small dialog naming it, which answers as
// a closed view does (nothing saved, nothing created, nothing sent).
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/account_chart.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/document.h"

namespace kv {

class ApiClient;
class Session;

namespace doors {
// The views' names, which the stand-in dialogs show and take as their route's name.
inline constexpr QStringView kDocumentEditor = u"DocumentEditor";
inline constexpr QStringView kCustomerInvoice = u"CustomerInvoiceDialog";
inline constexpr QStringView kSendDocuments = u"SendDocumentsDialog";
inline constexpr QStringView kSubjectHistory = u"SubjectHistory";
inline constexpr QStringView kSiblingHistory = u"BrevalundDocumentHistory";
inline constexpr QStringView kThirdPartySheet = u"ThirdPartySheet";
inline constexpr QStringView kDocumentDuplicates = u"DocumentDuplicates";
} // namespace doors

// The full editor of one document; true when it was saved.
QCoro::Task<bool> showDocumentEditor(QWidget* context, ApiClient& api, Session* session, AccountChart accounts,
                                     Company company, ImportedDocument document);
// A new customer invoice or credit note: the created document's number (empty when the
// service gave none), nothing when it was closed without creating.
QCoro::Task<std::optional<QString>> showCustomerInvoiceDialog(QWidget* context, ApiClient& api, Session* session,
                                                              Company company);
// Sends documents by e-mail; true after a successful send. `session`: the signed-in user's.
QCoro::Task<bool> showSendDocumentsDialog(QWidget* context, ApiClient& api, Session* session, Company company,
                                          QStringList items, std::optional<QString> subject,
                                          std::vector<std::int64_t> documentIds);
// The history of one record of a collection ("documents"), its times in `zone`.
QCoro::Task<void> openSubjectHistory(QWidget* context, ApiClient& api, DossierToken dossier, std::int64_t recordId,
                                     QString collection, QString label, QString zone);
// The document's history on the sibling product's side.
QCoro::Task<void> showBrevalundDocumentHistory(QWidget* context, ApiClient& api, DossierToken dossier,
                                               std::int64_t documentId, QString label);
// A party's sheet: the registered quick-open sheet when there is one.
QCoro::Task<void> openThirdPartySheet(QWidget* context, ApiClient& api, Company company, std::int64_t thirdPartyId);
// The dossier's relationship graph focused on `focus` ("document:12"), with the user's session
// and the window's dock; nothing when no feature provides the graph.
QCoro::Task<void> openGraphFocus(QWidget* context, ApiClient& api, Session* session, Company company, QString focus);
class DocumentActions;
// The suspected duplicates of a document, from its row badge: loads them, unfolds the row and
// opens the comparison (after a choice when there are several). It works on the tab's busy
// mark, unfolded row and lists, so it takes the tab's actions.
QCoro::Task<void> showDocumentDuplicates(DocumentActions& actions, ImportedDocument document);

} // namespace kv
