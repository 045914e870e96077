#pragma once
// The forms of developer access: a new API token, a webhook to create or edit, and the list of
// a webhook's deliveries.
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/developer_access/logic/developer_records.h"

class QWidget;

namespace kv {

class ApiClient;

// The new token's request, none when cancelled.
QCoro::Task<std::optional<developer::TokenForm::Request>> askNewToken(QWidget* context, ApiClient& api);
// The webhook's body, none when cancelled; `offered`: the events listed, in order.
QCoro::Task<std::optional<Json>> askWebhook(QWidget* context, std::optional<developer::FirmWebhook> webhook,
                                            QStringList offered);
QCoro::Task<void> showWebhookDeliveries(QWidget* context, ApiClient& api, QString firm, developer::FirmWebhook webhook,
                                        QString zone);

} // namespace kv
