// The edit dialog of one draft, open while its user holds the draft's edit lock. Object names:
// "draftEdit", "draft-edit-error", "draft-edit-customer", "draft-edit-date", "draft-edit-due-date",
// "draft-edit-line" with "draft-edit-description", "draft-edit-quantity", "draft-edit-price",
// "draft-edit-discount", "draft-edit-vat", "draft-edit-remove"; "draft-edit-add",
// "draft-edit-cancel", "draft-edit-save".
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/sales/logic/draft_lock.h"
#include "features/sales/logic/drafts_rules.h"
#include "features/sales/ui/draft_card_dialog.h"
#include "features/sales/ui/drafts_view.h"
#include "features/sales/ui/sales_metrics.h"
#include "features/sales/ui/sales_texts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/drafts.h"
#include "session/session.h"
#include "session/sign_out_work.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::sales_metrics;

namespace {

// Edits one draft while its lock is held and tells the caller whether it was saved.
// showDraftEditDialog() opens the card and shares a flag with it; the dialog then asks for the
// lock and, once it has it, loads the customers to offer. The fields write each change straight
// into m_edit, from which save() makes the request body. rebuild() makes the fields anew when
// lines, dates, customers or the outcome of the lock request change what is shown, while refresh()
// updates only the error text and the two action buttons. close() records the outcome, closes the
// lock and finishes the dialog.
QString draftDayText(const std::optional<QDate>& day) { return day ? day->toString(u"dd/MM/yyyy"_s) : QString(); }

// m_edit holds the state and the fields are only a view of it, thrown away on each rebuild.
// Whatever has to survive a rebuild must be in a member, not in a widget.
class DraftEditDialog : public DraftCardDialog {
public:
    DraftEditDialog(ApiClient& api, DossierScope scope, Json draft, std::shared_ptr<bool> saved, TickerFactory tickers)
        : DraftCardDialog(editDialogWidth), m_api(api), m_scope(std::move(scope)),
          m_edit(drafts::DraftEdit::fromDraft(draft)), m_saved(std::move(saved))
    {
        setObjectName(u"draftEdit"_s);
        setTitle(Strings::of(u"drafts.edit_title"_s, {{u"number"_s, m_edit.number}}));
        // Leaving has to go through close(), which sets the shared flag and closes the lock, so
        // the dialog is not to be dismissed from outside.
        setDismissible(false);
        // The lock's two calls capture this pointer and copies of the tokens instead of `this`,
        // because the release may still run when the dialog is gone.
        ApiClientDrafts* drafts = &m_api.drafts();
        const DossierToken company = m_scope.company.token();
        const QString token = m_edit.token;
        // The release goes through the client, which outlives this dialog, and is held by the
        // session, whose sign-out or the program's end waits for it.
        m_lock = new DraftLock(
            [drafts, company, token]() -> QCoro::Task<void> { co_await drafts->lockDraft(company, token); },
            [drafts, company, token]() -> QCoro::Task<void> { co_await drafts->unlockDraft(company, token); },
            std::move(tickers), this);
        // The session can end before the release is sent, so the sender checks its own QPointer at
        // that time: with a session the release is tracked for sign-out, without one it is simply
        // launched.
        if (QPointer<Session> session = m_scope.session) {
            m_lock->setReleaseSender([session](QCoro::Task<void> release) {
                if (session)
                    SignOutWork::of(*session).track(std::move(release), u"draft lock release"_s);
                else
                    launch(std::move(release), u"draft lock release"_s);
            });
            // Still open when the user signs out: the lock goes back while the token holds.
            SignOutWork::of(*session).beforeSignOut(m_lock, [lock = QPointer<DraftLock>(m_lock)] {
                // The dialog owns the lock as its parent, so it may be gone by the time sign-out
                // calls this.
                if (lock)
                    lock->close();
            });
        }
        connect(m_lock, &DraftLock::changed, this, [this] {
            // Losing the lock sets the message, and refresh() then shows it and disables Save
            // through canSave(). The fields are not remade, so what was typed stays on screen.
            if (m_lock->lost())
                m_error = Strings::of(u"drafts.lock_lost"_s);
            refresh();
        });
        // Both action buttons are made once and outlive every rebuild, so refresh() can reach them
        // at any time. They must exist before the first rebuild(), which ends in a refresh().
        m_cancel = makeButton(u"draft-edit-cancel"_s, ButtonVariant::Text);
        m_cancel->setText(Strings::of(u"common.cancel"_s));
        connect(m_cancel, &QPushButton::clicked, this, [this] { close(false); });
        addAction(m_cancel);
        m_save = makeButton(u"draft-edit-save"_s, ButtonVariant::Filled);
        m_save->setText(Strings::of(u"common.save"_s));
        connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), u"draft save"_s); });
        addAction(m_save);
        // First drawn before the lock is asked for, so the user sees the draft at once; start()
        // redraws it when the outcome is known.
        rebuild();
        QPointer<DraftEditDialog> self(this);
        // After the first frame: the lock, then the customers offered.
        QTimer::singleShot(0, this, [self] {
            if (self)
                launch(self->start(), u"draft lock"_s);
        });
    }
    ~DraftEditDialog() override { m_closed = true; }

    QCoro::Task<void> start()
    {
        QPointer<DraftEditDialog> self(this);
        const bool held = co_await m_lock->start();
        // A closed dialog may still exist for a while, so both are checked: self for a destroyed
        // dialog, m_closed for one that is already finishing.
        if (!self || self->m_closed)
            co_return;
        // Without the lock the draft stays visible beside the reason, and the customers are not
        // fetched, since nothing can be chosen.
        if (!held) {
            self->m_error = self->m_lock->failure();
            self->rebuild();
            co_return;
        }
        // Redrawn as soon as the lock is held, so editing can begin while the customers are still
        // loading.
        self->rebuild();
        ApiClientDrafts& drafts = self->m_api.drafts();
        const DossierToken company = self->m_scope.company.token();
        std::optional<QString> failure;
        std::optional<Json> options;
        try {
            options = co_await drafts.draftOptions(company);
        } catch (const std::exception& e) {
            failure = failureText(e);
        }
        if (!self || self->m_closed)
            co_return;
        // Failing to load the customers does not end the edit: the lock is kept, the error is
        // shown, and the other fields can still be changed and saved.
        if (options)
            self->m_customers = drafts::customersOf(*options);
        else
            self->m_error = failure;
        self->rebuild();
        qCDebug(lcUi).noquote() << "draftEdit ready" << (self->m_lock->held() ? "held" : "read-only");
    }

    QCoro::Task<void> save()
    {
        if (!canSave())
            co_return;
        QPointer<DraftEditDialog> self(this);
        m_saving = true;
        // The old error and the lock's lost mark are cleared before the request, so a message left
        // from an earlier try does not stand beside the new one.
        m_error.reset();
        m_lock->clearLost();
        refresh();
        ApiClientDrafts& drafts = m_api.drafts();
        const DossierToken company = m_scope.company.token();
        const QString token = m_edit.token;
        Json body = m_edit.body();
        std::optional<QString> failure;
        try {
            co_await drafts.updateDraft(company, token, std::move(body));
        } catch (const std::exception& e) {
            failure = failureText(e);
        }
        if (!self || self->m_closed)
            co_return;
        // Must come before refresh() below, or canSave() would still see a save running and leave
        // the button disabled.
        self->m_saving = false;
        if (failure) {
            // The edits stay; a second save sends the same time of the last change.
            self->m_error = failure;
            self->refresh();
            co_return;
        }
        self->close(true);
    }

private:
    // Decides both whether the Save button is enabled and whether save() goes ahead, so a click
    // that arrives late is refused by the same conditions.
    bool canSave() const { return m_lock->held() && !m_saving && !m_closed && m_edit.savable(); }

    void close(bool saved)
    {
        // Runs once: a second call finds m_closed set. While a save is running a cancel is
        // refused, since its outcome is not yet known; the save itself closes with true.
        if (m_closed || (m_saving && !saved))
            return;
        // Set before the lock is closed and the dialog finished, so that coroutines resuming from
        // then on see it and leave the dialog alone.
        m_closed = true;
        *m_saved = saved;
        m_lock->close();
        finish(QVariant(saved));
    }

    QCoro::Task<void> pickDate(bool due)
    {
        QPointer<DraftEditDialog> self(this);
        // This reference is used only before the wait. Afterwards the field is looked up again
        // through self, as the dialog may have been destroyed while the picker was open.
        std::optional<QDate>& field = due ? m_edit.dueDate : m_edit.date;
        const QDate initial = field.value_or(QDate::currentDate());
        DatePickerOptions options;
        // The range is widened to take in the starting date. A draft dated 1998-05-04 gets that
        // day as its first date instead of 2000-01-01, so the picker does not open outside its own
        // range.
        options.firstDate = std::min(QDate(2000, 1, 1), initial);
        options.lastDate = std::max(QDate(2100, 1, 1), initial);
        options.title = Strings::of(due ? u"drafts.due_date"_s : u"drafts.date"_s);
        const std::optional<QDate> picked = co_await showDatePicker(this, initial, options);
        if (!self || self->m_closed || !picked)
            co_return;
        (due ? self->m_edit.dueDate : self->m_edit.date) = *picked;
        self->rebuild();
    }

    void rebuild()
    {
        const bool open = m_lock->held();
        QVBoxLayout* inner = freshContent();
        // Made empty; refresh() at the end of the rebuild fills it in, or hides it when there is
        // no error.
        m_errorLabel = textLabel(QString());
        m_errorLabel->setObjectName(u"draft-edit-error"_s);
        m_errorLabel->setWordWrap(true);
        setTextRole(m_errorLabel, PaletteRole::error);
        inner->addWidget(m_errorLabel);

        auto* customer = new SelectField;
        customer->setObjectName(u"draft-edit-customer"_s);
        QList<SelectItem> items;
        bool listed = false;
        for (const drafts::Customer& c : m_customers) {
            items.append({QVariant::fromValue<qlonglong>(c.id), c.name, {}});
            listed = listed || (m_edit.customerId && *m_edit.customerId == c.id);
        }
        customer->setItems(items);
        customer->setHint(m_edit.customerName);
        // If the draft's customer is not among those offered, as before the list has loaded, no
        // value is set and the hint shows the name instead. m_edit.customerId is left alone, so
        // the save still carries it.
        customer->setValue(listed ? QVariant::fromValue<qlonglong>(*m_edit.customerId) : QVariant());
        customer->setInteractive(open);
        customer->setSearchThreshold(6);
        connect(customer, &SelectField::changeRequested, this, [this, customer](const QVariant& v) {
            m_edit.customerId = v.toLongLong();
            customer->setValue(v);
        });
        inner->addWidget(sales::labelled(Strings::of(u"drafts.customer"_s), customer));
        auto* dates = new QHBoxLayout;
        for (const bool due : {false, true}) {
            auto* button = makeButton(due ? u"draft-edit-due-date"_s : u"draft-edit-date"_s, ButtonVariant::Outlined);
            button->setIcon(makeIcon(due ? icon::event : icon::calendarToday, PaletteRole::inkMuted));
            button->setText(Strings::of(u"common.labelled"_s,
                                        {{u"label"_s, Strings::of(due ? u"drafts.due_date"_s : u"drafts.date"_s)},
                                         {u"value"_s, draftDayText(due ? m_edit.dueDate : m_edit.date)}}));
            button->setEnabled(open);
            connect(button, &QPushButton::clicked, this, [this, due] { launch(pickDate(due), u"draft date"_s); });
            dates->addWidget(button, 1);
        }
        inner->addLayout(dates);
        inner->addWidget(
            weightedLabel(styledLabel(Strings::of(u"drafts.lines"_s), TextStyle::titleSmall), QFont::DemiBold));
        for (int i = 0; i < static_cast<int>(m_edit.lines.size()); ++i) {
            if (!m_edit.lines[static_cast<size_t>(i)].isProduct())
                continue; // a text line stays in the save, unseen
            // The index counts all lines, hidden text lines too. With product, text, product the
            // editors get 0 and 2, which is what the callbacks need to find their line in
            // m_edit.lines.
            inner->addWidget(lineEditor(i, open));
        }
        auto* add = makeButton(u"draft-edit-add"_s, ButtonVariant::Text);
        add->setIcon(makeIcon(icon::add, PaletteRole::accent));
        add->setText(Strings::of(u"drafts.add_line"_s));
        add->setEnabled(open);
        connect(add, &QPushButton::clicked, this, [this] {
            m_edit.lines.emplace_back();
            // The rebuild waits for the event loop because it removes the very button whose click
            // is being handled. The line can be added at once: it goes at the end, so the indices
            // held by the standing editors stay right.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        inner->addWidget(add, 0, Qt::AlignLeft);
        refresh();
        placeLater();
    }

    QWidget* lineEditor(int index, bool open)
    {
        drafts::LineEdit& line = m_edit.lines[static_cast<size_t>(index)];
        auto* row = new QWidget;
        row->setObjectName(u"draft-edit-line"_s);
        auto* layout = new FlowLayout(Spacing::tight * 2, row);
        struct LineField {
            const char* name;
            const char* label;
            // A pointer to member lets a single loop build all five fields and lets its callback
            // write to the right one.
            QString drafts::LineEdit::*member;
            int width;
            bool number;
        };
        const LineField fields[] = {
            {"draft-edit-description", "drafts.description", &drafts::LineEdit::description, editDescription, false},
            {"draft-edit-quantity", "drafts.quantity", &drafts::LineEdit::quantity, editQuantity, true},
            {"draft-edit-price", "drafts.unit_price", &drafts::LineEdit::price, editPrice, true},
            {"draft-edit-discount", "drafts.discount", &drafts::LineEdit::discount, editDiscount, true},
            {"draft-edit-vat", "drafts.vat", &drafts::LineEdit::vat, editVat, true},
        };
        for (const LineField& column : fields) {
            auto* field = new QLineEdit(line.*column.member);
            field->setObjectName(QString::fromLatin1(column.name));
            field->setEnabled(open);
            const auto member = column.member;
            const bool number = column.number;
            // Checked when the field is made too, so a number that was already unreadable is still
            // marked after a rebuild.
            if (number)
                markInvalid(field, !drafts::readEditNumber(field->text()));
            // The line is found by index on each edit. A reference would dangle once adding a line
            // makes the vector move its elements.
            connect(field, &QLineEdit::textEdited, this, [this, index, member, number, field](const QString& t) {
                m_edit.lines[static_cast<size_t>(index)].*member = t;
                if (number) {
                    const bool readable = drafts::readEditNumber(t).has_value();
                    markInvalid(field, !readable);
                    field->setToolTip(readable ? QString() : Strings::of(u"drafts.number_invalid"_s));
                }
                refresh();
            });
            layout->addWidget(sales::labelled(Strings::of(QString::fromLatin1(column.label)), field, column.width));
        }
        auto* remove = new QToolButton;
        remove->setObjectName(u"draft-edit-remove"_s);
        remove->setIcon(makeIcon(icon::deleteOutline, PaletteRole::inkMuted));
        remove->setToolTip(Strings::of(u"drafts.remove_line"_s));
        remove->setAutoRaise(true);
        remove->setEnabled(open);
        connect(remove, &QToolButton::clicked, this, [this, index] {
            QTimer::singleShot(0, this, [this, index] {
                if (index < static_cast<int>(m_edit.lines.size()))
                    m_edit.lines.erase(m_edit.lines.begin() + index);
                rebuild();
            });
        });
        layout->addWidget(remove);
        return row;
    }

    void refresh()
    {
        // The label is replaced on each rebuild, so it is held by a QPointer and tested before
        // use.
        if (m_errorLabel) {
            m_errorLabel->setText(m_error.value_or(QString()));
            m_errorLabel->setVisible(m_error.has_value());
        }
        m_cancel->setEnabled(!m_saving);
        m_save->setEnabled(canSave());
    }

    ApiClient& m_api;
    DossierScope m_scope;
    drafts::DraftEdit m_edit;
    // Shared with showDraftEditDialog(), which reads it after the dialog has ended and so cannot
    // ask the dialog itself.
    std::shared_ptr<bool> m_saved;
    DraftLock* m_lock = nullptr;
    std::vector<drafts::Customer> m_customers;
    std::optional<QString> m_error;
    bool m_saving = false;
    bool m_closed = false;
    QPointer<QLabel> m_errorLabel;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace

QCoro::Task<bool> showDraftEditDialog(QWidget* context, ApiClient& api, DossierScope scope, Json draft,
                                      TickerFactory tickers)
{
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return false;
    // Starts as false, so a dialog that ends in some way other than a completed save is reported
    // as not saved. The answer of showDialog() is not needed for this.
    auto saved = std::make_shared<bool>(false);
    auto* dialog = new DraftEditDialog(api, std::move(scope), std::move(draft), saved, std::move(tickers));
    DialogOptions options;
    options.name = u"draftEdit"_s;
    options.barrierDismissible = false;
    (void)co_await nav->showDialog(dialog, options);
    co_return *saved;
}

} // namespace kv
