// libFuzzer driver for the features' own readers of the service's answers (the messenger's
// thread, lists and handled marks, the agenda's calendar, the compliance card, dashboard,
// notifications and audit trail, the dossier import's report and the transfers, the invoice
// inbox's settings). Every input that parses (through parseJson, as every answer does) is
// handed to every reader, and also as the one entry of an answer's usual keys, so that the
// seeds can be the service's answers as it sends them. A reader may read what it can or
// refuse the answer with RecordReadError; any other exception, a crash or a sanitizer report
// is a finding.
#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "features/agenda/logic/agenda_state.h"
#include "features/company_data/logic/dossier_import_rules.h"
#include "features/company_data/logic/settings_forms.h"
#include "features/company_data/logic/transfer_rules.h"
#include "features/compliance/logic/audit_state.h"
#include "features/compliance/logic/audit_texts.h"
#include "features/compliance/logic/compliance_card.h"
#include "features/compliance/logic/compliance_dashboard.h"
#include "features/compliance/logic/compliance_notifications.h"
#include "features/imports/logic/invoice_inbox_rules.h"
#include "features/messenger/logic/handled_set.h"
#include "features/messenger/logic/messenger_lists.h"
#include "features/messenger/logic/messenger_thread.h"
#include "models/json_read.h"
#include "util/json_text.h"

using namespace kv;

namespace {

const QString kZone = QStringLiteral("Europe/Brussels");

void readMessenger(const Json& answer)
{
    messenger::MessengerThread thread;
    thread.setPageLimit(3);
    thread.loadFirstPage(answer);
    (void)thread.applyPoll(answer);
    (void)thread.applyOlderPage(answer);
    (void)thread.appendSent(answer);
    (void)messenger::HandledSet::parse(answer).toJson();
    (void)messenger::inboxBadgeOf(answer);
    (void)messenger::unreadOf(answer);
    (void)messenger::lastMessagePreview(answer);
    (void)messenger::personRoles(answer);
    (void)messenger::PaneConversations::memberRoles(answer);
    messenger::PaneConversations pane;
    pane.take(answer);
    (void)pane.privateUnread();
    (void)pane.othersUnread(std::nullopt);
    (void)pane.filtered(QStringLiteral("a"));
    (void)pane.selectedTitle(1);
}

void readAgenda(const Json& answer)
{
    const agenda::WallTime now{QDate(2024, 12, 2), 9 * 60};
    (void)agenda::readCalendar(answer, kZone, now);
}

void readCompliance(const Json& answer)
{
    (void)readComplianceCard(answer, QStringLiteral("Acme"), kZone);
    ComplianceDashboard dashboard;
    dashboard.load(answer);
    (void)dashboard.total();
    (void)dashboard.withAlerts();
    NotificationList notifications;
    notifications.load(answer);
    for (const Json& item : notifications.items()) {
        (void)notificationLabel(item, kZone);
        (void)notificationId(item);
    }
    audit::State audit;
    (void)audit.apply(audit.load(1), answer);
    (void)audit::chainOk(answer);
    (void)audit::offeredActors(answer);
    const Json details = audit::detailsOf(answer);
    (void)audit::who(answer);
    (void)audit::eventKey(answer);
    (void)audit::detailSummary(answer, details);
    (void)audit::panelRest(answer, details);
}

void readCompanyData(const Json& answer)
{
    for (const QString& kind : {QStringLiteral("accounts"), QStringLiteral("entries")}) {
        (void)dossier_import::hasWork(kind, answer);
        (void)dossier_import::summaryLines(kind, answer);
    }
    for (const Json& error : dossier_import::errorsOf(answer))
        (void)dossier_import::errorLine(error);
    (void)transfers::itemsOf(answer);
    (void)transfers::canManage(answer);
    (void)transfers::pendingCount(answer);
    (void)periodicityOf(answer);
    (void)InboxSettings::fromJson(answer);
}

void readAll(const Json& answer)
{
    for (auto reader : {readMessenger, readAgenda, readCompliance, readCompanyData}) {
        try {
            reader(answer);
        } catch (const RecordReadError&) {
            // A refused answer: what a screen shows as a failed load.
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Json value =
        parseJson(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, kJsonMaxAnswerBytes);
    if (value.is_discarded())
        return 0;
    readAll(value);
    // A fragment found alone also reaches the readers where an answer holds it.
    if (!value.is_object()) {
        for (const char* key : {"data", "items", "messages", "events", "deadlines", "results", "notifications"})
            readAll(Json{{key, value}});
    }
    return 0;
}
