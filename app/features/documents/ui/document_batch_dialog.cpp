#include "features/documents/ui/document_batch_dialog.h"

#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv {

QCoro::Task<void> showDocumentBatchDialog(QWidget* context, ApiClient& api, QString action, Company company,
                                          QStringList keys, std::function<void()> onDone)
{
    (void)api;
    (void)company;
    (void)keys;
    (void)onDone; // no batch is made yet, so none is ever done
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    // The batch dialog itself comes later; until then a dialog names it and closes.
    const QString name = u"DocumentBatchDialog"_s;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"placeholder:"_s + name);
    dialog->setTitle(Strings::of(action == u"print"_s ? u"batch.print"_s : u"batch.export_zip"_s));
    dialog->setContentText(Strings::of(u"frame.screen_unavailable"_s, {{u"name"_s, name}}));
    dialog->addAnswer(Strings::of(u"common.close"_s), u"close"_s, true, QVariant());
    DialogOptions options;
    options.name = name;
    const auto closed = co_await nav->showDialog(dialog, options);
    (void)closed;
}

} // namespace kv
