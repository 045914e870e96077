/*
 * Registers a mail report entry whose coroutine moves the request's template, document ids,
 * parameters and company into the dialog call, then returns to its caller the boolean that the
 * dialog ends with.
 */
#include "features/exports/ui/mail_reports_feature.h"

#include "features/exports/ui/mail_report_dialog.h"
#include "shell/mail_report_door.h"

namespace kv {

void registerMailReports(FeatureRegistry& registry)
{
    registry.provide(
        MailReportEntry{.show = [](QWidget* context, ApiClient& api, MailReportRequest request) -> QCoro::Task<bool> {
            mailreport::Opening opening;
            opening.reportTemplate = std::move(request.reportTemplate);
            opening.documentIds = std::move(request.documentIds);
            opening.params = std::move(request.params);
            const bool sent = co_await showMailReport(context, api, std::move(request.company), std::move(opening));
            co_return sent;
        }});
}

} // namespace kv
