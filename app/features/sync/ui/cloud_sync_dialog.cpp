/*
 * Builds the mirroring settings form and shows it inside an alert dialog. The form fetches the
 * settings once into a single value; the switches and lists write into that value, and refresh()
 * paints the controls back from it. Saving sends the value to the service and, for the user's own
 * scope, then runs a mirror update that reports its progress in the status line. Loading and
 * saving are coroutines that may still be running after the form is gone, so they work on local
 * copies and check a guarded pointer before they touch a member.
 */
#include "features/sync/ui/cloud_sync_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "features/sync/logic/cloud_rules.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/cloud_sync_io.h"
#include "services/endpoints/cloud.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QString mirrorFailure(const std::exception& e) { return failureText(e); }

// The dialog's body: loading, a failure, or the form; it owns the state.
class CloudSyncForm : public QWidget {
public:
    // Builds all the pages and buttons first and starts load() last, because refresh() reaches
    // every widget through its member pointer. The form keeps only a reference to `api`, so the
    // client must outlive it.
    CloudSyncForm(ApiClient& api, Company company, QString root, QWidget* parent = nullptr)
        : QWidget(parent), m_api(api), m_company(std::move(company)), m_root(std::move(root))
    {
        setObjectName(u"cloudSyncForm"_s);
        // Wide enough for the three actions side by side in every language.
        setMinimumWidth(500);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The pages go in as loading, failure, form, and refresh() picks them by the indices 0, 1
        // and 2. A page inserted before the last one would shift those numbers.
        m_stack = new QStackedWidget;
        layout->addWidget(m_stack);
        auto* loading = new QWidget;
        auto* loadingLayout = new QVBoxLayout(loading);
        loadingLayout->addWidget(new Spinner(28), 0, Qt::AlignCenter);
        m_stack->addWidget(loading);
        m_error = textLabel({}, {.wrap = true});
        m_error->setObjectName(u"cloudSyncError"_s);
        m_stack->addWidget(m_error);

        auto* form = new QWidget;
        auto* f = new QVBoxLayout(form);
        f->setContentsMargins(0, 0, 0, 0);
        auto* intro = textLabel(Strings::of(u"cloud.sync.intro"_s), {.wrap = true});
        f->addWidget(intro);
        m_accounting = new SwitchTile(Strings::of(u"cloud.sync.accounting"_s));
        m_accounting->setObjectName(u"cloudSyncAccounting"_s);
        // The handler changes m_form first and lets refresh() set the tile from it, so what is
        // shown and what a save would send cannot drift apart. The other two tiles work the same
        // way.
        connect(m_accounting, &SwitchTile::toggleRequested, this, [this](bool on) {
            m_form.accountingFiles = on;
            refresh();
        });
        f->addWidget(m_accounting);
        m_messenger =
            new SwitchTile(Strings::of(u"cloud.sync.messenger"_s), Strings::of(u"cloud.sync.messenger_hint"_s));
        m_messenger->setObjectName(u"cloudSyncMessenger"_s);
        connect(m_messenger, &SwitchTile::toggleRequested, this, [this](bool on) {
            m_form.messengerFiles = on;
            refresh();
        });
        f->addWidget(m_messenger);
        m_thisCompany = new SwitchTile(Strings::of(u"cloud.sync.this_company"_s, {{u"name"_s, m_company.name}}));
        m_thisCompany->setObjectName(u"cloudSyncThisCompany"_s);
        connect(m_thisCompany, &SwitchTile::toggleRequested, this, [this](bool on) {
            // The choice for this dossier is kept inside m_form under the company's public token,
            // the same key that refresh() and load() ask for with mirrors().
            m_form.setMirrors(m_company.publicToken, on);
            refresh();
        });
        f->addWidget(m_thisCompany);
        // The dialog lays its content out at its size hint, where a tile with a wrapping subtitle
        // would be squeezed until its two lines overlap: each keeps its full height.
        for (SwitchTile* tile : {m_accounting, m_messenger, m_thisCompany})
            tile->setMinimumHeight(tile->sizeHint().height());

        auto* limitRow = new QHBoxLayout;
        limitRow->addWidget(textLabel(Strings::of(u"cloud.sync.limit_label"_s), {.wrap = true}), 1);
        m_size = new QComboBox;
        m_size->setObjectName(u"cloudSyncSize"_s);
        // The number travels as item data beside the label: a choice of 5 reads "5 Go" and carries
        // 5. Handlers and refresh() use the data, so the label can change freely.
        for (int gib : cloud::kSizeChoices)
            m_size->addItem(QString::number(gib) + u" Go"_s, gib);
        // activated fires only when the user picks an entry. refresh() moves the index with
        // setCurrentIndex(), which does not emit it, so painting the form never writes into
        // m_form.
        connect(m_size, &QComboBox::activated, this, [this](int index) {
            const QVariant v = m_size->itemData(index);
            m_form.sizeLimitGiB = v.isValid() ? v.toInt() : 5;
        });
        limitRow->addWidget(m_size);
        f->addLayout(limitRow);
        auto* keepRow = new QHBoxLayout;
        keepRow->addWidget(textLabel(Strings::of(u"cloud.sync.keep_label"_s), {.wrap = true}), 1);
        m_keep = new QComboBox;
        m_keep->setObjectName(u"cloudSyncKeep"_s);
        // Zero days is a real choice meaning that files stay for good, so it gets its own wording
        // instead of "0 days".
        for (int days : cloud::kKeepChoices)
            m_keep->addItem(days == 0 ? Strings::of(u"cloud.sync.keep_always"_s)
                                      : Strings::of(u"cloud.sync.keep_days"_s, {{u"n"_s, QString::number(days)}}),
                            days);
        connect(m_keep, &QComboBox::activated, this, [this](int index) {
            const QVariant v = m_keep->itemData(index);
            m_form.keepDays = v.isValid() ? v.toInt() : 0;
        });
        keepRow->addWidget(m_keep);
        f->addLayout(keepRow);
        m_used = textLabel({}, {.wrap = true});
        m_used->setObjectName(u"cloudSyncUsed"_s);
        f->addWidget(m_used);
        m_status = textLabel({}, {.wrap = true});
        m_status->setObjectName(u"cloudSyncStatus"_s);
        // Starts from the label's current font so that only the weight changes and the family and
        // size stay.
        QFont bold = m_status->font();
        bold.setWeight(QFont::DemiBold);
        m_status->setFont(bold);
        f->addWidget(m_status);
        m_stack->addWidget(form);

        // The buttons sit below the stack, not on the form page, so switching pages does not hide
        // them; refresh() has to do that itself.
        auto* actions = new QHBoxLayout;
        actions->addStretch();
        m_clean = new QPushButton(Strings::of(u"cloud.sync.clean"_s));
        m_clean->setObjectName(u"cloudSyncClean"_s);
        setButtonVariant(m_clean, ButtonVariant::Text);
        connect(m_clean, &QPushButton::clicked, this, [this] { clean(); });
        actions->addWidget(m_clean);
        m_saveFirm = new QPushButton(Strings::of(u"cloud.sync.save_firm"_s));
        m_saveFirm->setObjectName(u"cloudSyncSaveFirm"_s);
        setButtonVariant(m_saveFirm, ButtonVariant::Text);
        // The scope "firm" only stores the settings. The plain save button sends "user", the one
        // scope after which save() also updates the mirror.
        connect(m_saveFirm, &QPushButton::clicked, this, [this] { launch(save(u"firm"_s), u"mirroring settings"_s); });
        actions->addWidget(m_saveFirm);
        m_save = new QPushButton(Strings::of(u"cloud.sync.save"_s));
        m_save->setObjectName(u"cloudSyncSave"_s);
        setButtonVariant(m_save, ButtonVariant::Filled);
        connect(m_save, &QPushButton::clicked, this, [this] { launch(save(u"user"_s), u"mirroring settings"_s); });
        actions->addWidget(m_save);
        layout->addLayout(actions);

        // With m_loading still true this shows the spinner and hides the buttons, so nothing can
        // be saved before the settings have arrived.
        refresh();
        launch(load(), u"mirroring settings"_s);
    }

private:
    std::optional<std::int64_t> user() const
    {
        if (m_api.user())
            return m_api.user()->id;
        return std::nullopt;
    }

    // Fetches the settings and the space used, or ends on the failure page. Results gather in
    // locals and reach the members only after the wait, once the form is known to exist.
    QCoro::Task<void> load()
    {
        QPointer<CloudSyncForm> self(this);
        if (!m_company.firmPublicToken || m_company.firmPublicToken->isEmpty()) {
            // Gives the event loop a turn first, so that the missing firm is reported after the
            // constructor has finished, as a real answer would be.
            co_await yieldToEventLoop();
            if (!self)
                co_return;
            m_loading = false;
            m_errorText = Strings::of(u"cloud.sync.no_firm"_s);
            refresh();
            co_return;
        }
        const QString firm = *m_company.firmPublicToken;
        std::optional<QString> failure;
        cloud::MirrorForm form;
        std::int64_t used = 0;
        const std::optional<std::int64_t> u = user();
        // Copied before the wait: usedBytes() runs after it and ahead of the check on `self`, when
        // m_root may already be gone.
        const QString root = m_root;
        try {
            const Json answer = co_await m_api.cloud().cloudSyncSettings(firm);
            form = cloud::MirrorForm::fromAnswer(answer);
            // Without a user there is no mirror to measure, and the figure stays 0.
            if (u)
                used = cloudmirror::usedBytes(*u, root);
        } catch (const std::exception& e) {
            failure = mirrorFailure(e);
        }
        if (!self)
            co_return;
        m_loading = false;
        // A failure leaves m_form at its defaults. Nothing clears m_errorText afterwards, so the
        // failure page stays until the dialog is opened anew.
        if (failure)
            m_errorText = *failure;
        else {
            m_form = form;
            m_usedBytes = used;
        }
        refresh();
        qCDebug(lcUi).noquote() << u"cloud sync form %1 accounting %2 this %3"_s.arg(failure ? u"failed"_s : u"ready"_s)
                                       .arg(m_form.accountingFiles ? u"on"_s : u"off"_s)
                                       .arg(m_form.mirrors(m_company.publicToken) ? u"on"_s : u"off"_s);
    }

    // Stores the settings and, for the scope "user" with a known user, brings the mirror up to
    // date. `scope` is taken by value because it is read again after a wait, when a caller's
    // string might no longer exist.
    QCoro::Task<void> save(QString scope)
    {
        QPointer<CloudSyncForm> self(this);
        // Disables the three buttons through refresh(), so a second save or a clean-up cannot be
        // started from the form while this one runs.
        m_busy = true;
        m_statusText.clear();
        refresh();
        const QString firm = m_company.firmPublicToken.value_or(QString());
        const QString token = m_company.publicToken;
        // The body is made before the first wait. A switch flipped while the save runs is
        // therefore not part of it and goes with the next save.
        const Json body = m_form.body(scope);
        const std::optional<std::int64_t> u = user();
        // A local reference to the client, because reading m_api after a wait would go through a
        // form that may have been deleted.
        ApiClient& api = m_api;
        const QString root = m_root;
        std::optional<QString> message;
        try {
            co_await api.cloud().saveCloudSyncSettings(firm, body);
            // Saving for the firm, or without a user, stops at the confirmation: there is no
            // mirror of one's own to update.
            if (scope != u"user"_s || !u) {
                message = Strings::of(u"cloud.sync.saved"_s);
            } else {
                cloudmirror::Options options;
                options.root = root;
                // The callback captures the guarded pointer by value and checks it at each call,
                // since the run goes on after the dialog closes. After 3 of 12 files the status
                // line is filled with those two numbers.
                options.onProgress = [self](int done, int total) {
                    if (!self)
                        return;
                    self->m_statusText = Strings::of(u"cloud.sync.progress"_s, {{u"done"_s, QString::number(done)},
                                                                                {u"total"_s, QString::number(total)}});
                    self->refresh();
                    qCDebug(lcUi).noquote() << u"cloud sync progress %1/%2"_s.arg(done).arg(total);
                };
                // Only locals are passed here, so the run needs nothing from the form and can
                // finish without it.
                const CloudSyncReport report = co_await cloudmirror::syncCompany(api, *u, token, options);
                qCDebug(lcUi).noquote() << u"cloud sync run downloaded=%1 removed=%2 failed=%3"_s.arg(report.downloaded)
                                               .arg(report.removed)
                                               .arg(report.failed);
                const std::int64_t used = cloudmirror::usedBytes(*u, root);
                if (self)
                    m_usedBytes = used;
                // Reaching the size limit takes the place of the usual counts of downloaded,
                // removed and failed files.
                message = report.limitReached
                              ? Strings::of(u"cloud.sync.limit"_s)
                              : Strings::of(u"cloud.sync.done"_s, {{u"down"_s, QString::number(report.downloaded)},
                                                                   {u"removed"_s, QString::number(report.removed)},
                                                                   {u"failed"_s, QString::number(report.failed)}});
            }
        } catch (const std::exception& e) {
            // Catches a refused save as well as a failed mirror run. In the second case the
            // settings have already been stored by the call before it.
            message = mirrorFailure(e);
        }
        if (!self)
            co_return;
        // Replaces the last progress text with the outcome and gives the buttons back, after
        // success and failure alike.
        m_statusText = message.value_or(QString());
        m_busy = false;
        refresh();
    }

    // Empties this dossier's mirror on the spot, without a wait, so no guard is needed. Without a
    // user it does nothing.
    void clean()
    {
        const auto u = user();
        if (!u)
            return;
        try {
            cloudmirror::purge(*u, m_company.publicToken, m_root);
            // Measured again after the purge so that the figure shown matches the disk. The count
            // is asked for by user and folder, without the company token that purge() takes.
            m_usedBytes = cloudmirror::usedBytes(*u, m_root);
            m_statusText = Strings::of(u"cloud.sync.cleaned"_s);
        } catch (...) {
            return; // nothing shown, nothing changed
        }
        refresh();
    }

    // Paints the whole form from the members. Loading wins over a failure, and a failure over the
    // form; it may be called at any time and as often as needed.
    void refresh()
    {
        const bool ready = !m_loading && m_errorText.isEmpty();
        if (m_loading)
            m_stack->setCurrentIndex(0);
        else if (!m_errorText.isEmpty()) {
            m_error->setText(m_errorText);
            m_stack->setCurrentIndex(1);
        } else {
            m_stack->setCurrentIndex(2);
        }
        m_clean->setVisible(ready);
        m_save->setVisible(ready);
        // Saving for the whole firm is offered only when the service's answer allowed it through
        // canEditFirm.
        m_saveFirm->setVisible(ready && m_form.canEditFirm);
        m_clean->setEnabled(!m_busy);
        m_save->setEnabled(!m_busy);
        m_saveFirm->setEnabled(!m_busy);
        if (!ready)
            return;
        m_accounting->setValue(m_form.accountingFiles);
        m_messenger->setValue(m_form.messengerFiles);
        m_thisCompany->setValue(m_form.mirrors(m_company.publicToken));
        // The list shows the choice that stands for the stored limit, while m_form keeps the
        // stored number itself until the user picks another entry. The retention list below
        // follows the same rule.
        m_size->setCurrentIndex(m_size->findData(cloud::shownSizeChoice(m_form.sizeLimitGiB)));
        m_keep->setCurrentIndex(m_keep->findData(cloud::shownKeepChoice(m_form.keepDays)));
        m_used->setText(Strings::of(u"cloud.sync.used"_s, {{u"size"_s, cloud::usedText(m_usedBytes)}}));
        m_status->setText(m_statusText);
        m_status->setVisible(!m_statusText.isEmpty());
    }

    ApiClient& m_api;
    Company m_company;
    QString m_root;
    bool m_loading = true;
    bool m_busy = false;
    QString m_errorText;
    // The edited settings, and the only source for both the controls and the body of a save.
    cloud::MirrorForm m_form;
    std::int64_t m_usedBytes = 0;
    QString m_statusText;

    // Qt's parent and layout tree owns these widgets; the pointers only give refresh() access to
    // them.
    QStackedWidget* m_stack = nullptr;
    QLabel* m_error = nullptr;
    SwitchTile* m_accounting = nullptr;
    SwitchTile* m_messenger = nullptr;
    SwitchTile* m_thisCompany = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_keep = nullptr;
    QLabel* m_used = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_clean = nullptr;
    QPushButton* m_saveFirm = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace

// The form comes back without a parent, so the caller must hand it to one, as setContent() is
// given it below, or delete it.
QWidget* makeCloudSyncDialog(ApiClient& api, Company company, QString mirrorRoot)
{
    return new CloudSyncForm(api, std::move(company), std::move(mirrorRoot));
}

QCoro::Task<void> showCloudSyncDialog(QWidget* context, ApiClient& api, Company company, QString mirrorRoot)
{
    // The dialog needs the navigator around `context`; when there is none the call ends quietly
    // without showing anything.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"cloudSyncDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(makeIcon(iconCodepoint(u"cloud") ? u"cloud" : u"folder", PaletteRole::accent));
    dialog->setTitle(Strings::of(u"cloud.sync.title"_s));
    dialog->setContent(makeCloudSyncDialog(api, std::move(company), std::move(mirrorRoot)));
    // The only answer carries an empty value: closing reports nothing back, because the form saves
    // by itself.
    dialog->addAnswer(Strings::of(u"common.close"_s), u"cloudSyncClose"_s, false, QVariant());
    DialogOptions options;
    options.name = u"cloud-sync"_s;
    qCDebug(lcUi).noquote() << u"cloud sync dialog"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace kv
