/*
 * Prefers the provider registered for the context and falls back to a placeholder dialog, awaiting
 * whichever one opens before it answers.
 */
#include "shell/mail_report_door.h"

#include <QPointer>
#include <QWidget>

#include "kit/navigation/navigator.h"
#include "shell/feature_registry.h"

namespace kv {

using namespace Qt::StringLiterals;

QCoro::Task<bool> showMailReportDialog(QWidget* context, ApiClient& api, MailReportRequest request)
{
    if (const auto* entry = FeatureRegistry::find<MailReportEntry>(context); entry && entry->show) {
        const bool sent = co_await entry->show(context, api, std::move(request));
        co_return sent;
    }
    // A null context, or one outside any navigator, opens nothing and answers false at once.
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return false;
    DialogOptions options;
    options.name = u"MailReportDialog"_s;
    co_await nav->showDialog(FeatureRegistry::placeholder(u"MailReportDialog"_s), options);
    co_return false;
}

} // namespace kv
