/*
 * Opens the import review as a route over the window and waits for its result. openImportReview()
 * first fetches the import and its lists, restoreImportReview() takes the import's id from a
 * docked draft, and both end in showImportReview(), which makes the dialog. The dialog and the
 * waiting coroutine share a heap-held answer: the dialog fills it before it closes its route, and
 * the coroutine reads it once the route has closed. An empty answer means that nothing came of the
 * review. registerImportReview() offers the same paths to other features.
 */
#include "features/imports/ui/import_review.h"

#include <QPainter>
#include <QPointer>

#include "features/imports/ui/import_review_dialog.h"
#include "kit/controls/card_shadow.h"
#include "kit/controls/message_bar.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/document_imports.h"
#include "services/endpoints/third_parties.h"
#include "shell/app_shell.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kReviewRouteMaxWidth = 1100;

// Places the review inside the general dialog's whole area: the whole window on a phone-sized
// window, else 96 % of the width (at most 1100) and at most 94 % of the height, centred.
class ReviewPlacement : public QWidget {
public:
    // The holder becomes the dialog's parent and so its owner. The pointer is guarded, since a
    // resize or paint event may still arrive once the dialog is gone.
    explicit ReviewPlacement(ImportReviewDialog* dialog) : m_dialog(dialog)
    {
        setObjectName(u"importReviewRoute"_s);
        dialog->setParent(this);
    }
    static QRect placeIn(const QRect& area)
    {
        if (Responsive::isPhoneWidth(area.width()))
            return area;
        // Whole-number arithmetic, rounded down: in an area of 1400 by 900 the width 1344 is cut
        // to 1100 and the height is 846, which leaves 150 at each side and 27 above and below. The
        // cap is reached at an area 1146 wide.
        const int width = std::min(kReviewRouteMaxWidth, area.width() * 96 / 100);
        const int height = area.height() * 94 / 100;
        return QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_dialog)
            m_dialog->setGeometry(placeIn(rect()));
    }
    void paintEvent(QPaintEvent*) override
    {
        // The card floats over the page: its shadow falls outside it, so the holder draws it.
        if (!m_dialog || Responsive::isPhoneWidth(width()))
            return;
        QPainter painter(this);
        m_shadow.paint(painter, m_dialog->geometry());
    }

private:
    QPointer<ImportReviewDialog> m_dialog;
    CardShadow m_shadow = CardShadow::dialog(Radii::card);
};

void reviewFailureMessage(QWidget* context, const QString& message)
{
    if (context)
        MessageBar::show(context, message, kErrorBarColour, std::chrono::seconds(8));
}

} // namespace

QCoro::Task<std::optional<ImportReviewOutcome>> showImportReview(QWidget* context, ApiClient& api,
                                                                 ImportReviewRequest request)
{
    // Without a navigator there is nowhere to open a route; the caller gets the same empty result
    // as from a review closed without an outcome.
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return std::nullopt;
    ImportReviewSetup setup;
    setup.company = std::move(request.company);
    setup.imp = std::move(request.imp);
    setup.accounts = std::move(request.accounts);
    setup.vatCodes = std::move(request.vatCodes);
    setup.thirdParties = std::move(request.thirdParties);
    setup.dismissedDuplicates = std::move(request.dismissedDuplicates);
    if (request.draft)
        setup.draftData = request.draft->data;
    setup.force = request.force;
    const CurrentUser* user = api.user() ? &*api.user() : nullptr;
    // Reads the company from the setup, because the request's own was moved out above.
    setup.partyLanguage = ThirdPartyDefaults::language(&setup.company, user);

    // Shared rather than held by the dialog: the dialog may be destroyed with its route before
    // this coroutine goes on.
    auto answer = std::make_shared<std::optional<ImportReviewOutcome>>();
    auto* dialog = new ImportReviewDialog(api, std::move(setup), answer, AppShell::dockOf(nav));
    auto* holder = new ReviewPlacement(dialog);
    DialogOptions options;
    options.name = u"importReview"_s;
    // Leaving goes through the dialog's own close, which asks about unsaved work; a click beside
    // the card must not get round that.
    options.barrierDismissible = false;
    // Enters as the kit's general dialogs do: a fade while growing, at once under reduced motion.
    Route* route = nav->open(RouteKind::generalDialog, holder, options);
    // The route exists only once it is open, so the dialog learns of it here. Before this call its
    // closeWith() has no route to close.
    dialog->setRoute(route);
    dialog->setFocus();
    RouteAwaiter closed(route);
    co_await closed;
    co_return *answer;
}

QCoro::Task<std::optional<ImportReviewOutcome>> openImportReview(QWidget* context, ApiClient& api, Company company,
                                                                 std::int64_t importId,
                                                                 std::optional<DockedSheet> draft)
{
    // The context may be destroyed during the fetches. It is followed through a guarded pointer
    // and tested again before the failure message or the review uses it.
    QPointer<QWidget> guard(context);
    const DossierToken token = company.token();
    ImportReviewRequest request;
    std::optional<QString> failure;
    try {
        // The import afresh and the dossier's three lists, asked for at once.
        auto importTask = api.documentImports().documentImport(token, importId);
        auto accountsTask = api.bookkeeping().accounts(token);
        auto codesTask = api.bookkeeping().vatCodes(token);
        auto partiesTask = api.thirdParties().thirdParties(token);
        // The four requests are already under way, so awaiting them in turn takes about as long as
        // the slowest. The first of these awaits to fail throws past the rest, and its message is
        // the one shown.
        request.imp = co_await std::move(importTask);
        request.accounts = co_await std::move(accountsTask);
        request.vatCodes = co_await std::move(codesTask);
        request.thirdParties = co_await std::move(partiesTask);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!guard)
        co_return std::nullopt;
    if (failure) {
        qCDebug(lcUi).noquote() << "importReview load failed";
        reviewFailureMessage(guard, *failure);
        co_return std::nullopt;
    }
    request.company = std::move(company);
    request.draft = std::move(draft);
    std::optional<ImportReviewOutcome> outcome = co_await showImportReview(guard, api, std::move(request));
    co_return outcome;
}

QCoro::Task<std::optional<ImportReviewOutcome>> restoreImportReview(QWidget* context, ApiClient& api, Company company,
                                                                    DockedSheet sheet)
{
    const Json* id = json::at(sheet.data, "import_id");
    if (!id || !id->is_number_integer())
        co_return std::nullopt;
    // Copied out before the sheet is moved on, since `id` points into the sheet's data.
    const std::int64_t importId = id->get<std::int64_t>();
    std::optional<ImportReviewOutcome> outcome =
        co_await openImportReview(context, api, std::move(company), importId, std::move(sheet));
    co_return outcome;
}

void registerImportReview(FeatureRegistry& registry)
{
    ImportReview entry;
    entry.review = [](QObject* context, ApiClient& api,
                      ImportReview::Args args) -> QCoro::Task<std::optional<ImportReviewOutcome>> {
        // A null context, or one that is not a widget, becomes a null pointer here and ends
        // without an outcome.
        QPointer<QWidget> widget(qobject_cast<QWidget*>(context));
        if (!widget)
            co_return std::nullopt;
        ImportReviewRequest request;
        request.company = std::move(args.company);
        request.imp = std::move(args.imp);
        request.accounts = std::move(args.accounts);
        request.vatCodes = std::move(args.vatCodes);
        request.thirdParties = std::move(args.thirdParties);
        request.dismissedDuplicates = std::move(args.dismissed);
        request.force = args.force;
        std::optional<ImportReviewOutcome> outcome = co_await showImportReview(widget, api, std::move(request));
        co_return outcome;
    };
    registry.provide(std::move(entry));
    // A review minimised into the dock reopens from its draft; any outcome changed the documents.
    registry.addSheetReopener(
        SheetKind::importReview(),
        [](QObject* context, ApiClient& api, Company company, Json draftData) -> QCoro::Task<bool> {
            QPointer<QWidget> widget(qobject_cast<QWidget*>(context));
            if (!widget)
                co_return false;
            DockedSheet sheet;
            sheet.kind = SheetKind::importReview();
            sheet.data = std::move(draftData);
            std::optional<ImportReviewOutcome> outcome =
                co_await restoreImportReview(widget, api, std::move(company), std::move(sheet));
            // False covers a review that was closed, minimised again or never opened.
            co_return outcome.has_value();
        });
}

} // namespace kv
