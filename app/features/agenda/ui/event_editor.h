#pragma once
// The event editor: creates, changes and deletes one event of the firm agenda over the form
// of features/agenda/logic/event_editor_form.h. Shown as a dialog (a sheet below 720 px).
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/agenda/logic/event_editor_form.h"
#include "features/agenda/logic/lost_answer.h"
#include "models/company.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kv {

class ApiClient;
class FlowLayout;
class KvSwitch;
class SelectField;

class EventEditor : public QWidget {
    Q_OBJECT
public:
    EventEditor(ApiClient& api, QString firm, std::vector<Company> companies, std::vector<agenda::Member> members,
                agenda::EventEditorForm form, QString zone, QWidget* parent = nullptr);

    const agenda::EventEditorForm& form() const { return m_form; }
    bool busy() const { return m_busy; }

    // At most 560 wide in a dialog.
    QSize sizeHint() const override { return {560, 760}; }

Q_SIGNALS:
    // Saved or deleted: the caller reloads.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A press elsewhere in the form (a caption, the ground) commits what the guest input holds,
    // as leaving the input does.
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Sets a text of the interface language now and again after each change of language.
    void words(std::function<void()> say);
    // A caption of `key` that follows the language.
    QLabel* captioned(const QString& key, QWidget* parent);
    // The kind chips' look of the palette in force.
    void styleKinds();
    void refresh();
    void rebuildTimes();
    void rebuildGuests();
    // The known people the guest input matches, under the guest box.
    void rebuildSuggestions();
    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    QCoro::Task<void> pickDate(bool end);
    void setBusy(bool on);
    // After a request: the red bar and the form back, or the route closed with `true`.
    // `unconfirmed`: a create that may have been made, which the next save looks for first.
    void settle(std::exception_ptr failure, bool unconfirmed = false);
    void closeWith(std::optional<QVariant> result);

    ApiClient& m_api;
    QString m_firm;
    std::vector<Company> m_companies;
    std::vector<agenda::Member> m_members;
    agenda::EventEditorForm m_form;
    QString m_zone;
    bool m_busy = false;
    // A create whose answer was lost and that no read of the agenda has settled yet.
    std::optional<agenda::UnconfirmedCreate> m_unconfirmed;
    // The event an earlier press made after all, found in the agenda: later saves change it.
    std::optional<std::int64_t> m_made;
    bool m_titleFocused = false;
    std::vector<std::function<void()>> m_words;

    QLineEdit* m_title = nullptr;
    std::vector<QToolButton*> m_kinds;
    SelectField* m_company = nullptr;
    QComboBox* m_assignee = nullptr;
    QPushButton* m_date = nullptr;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QPushButton* m_endDate = nullptr;
    QWidget* m_durationRow = nullptr;
    QLabel* m_duration = nullptr;
    KvSwitch* m_allDay = nullptr;
    KvSwitch* m_done = nullptr;
    QLabel* m_doneLabel = nullptr;
    QLineEdit* m_location = nullptr;
    QWidget* m_guestBox = nullptr;
    FlowLayout* m_guests = nullptr;
    QLineEdit* m_guestInput = nullptr;
    QWidget* m_guestIcon = nullptr;
    QFrame* m_suggestions = nullptr;
    QWidget* m_notifyRow = nullptr;
    KvSwitch* m_notify = nullptr;
    QLabel* m_notifyCaption = nullptr;
    QComboBox* m_reminder = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    std::vector<QToolButton*> m_swatches;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the editor over `context`'s window; true after a save or a delete.
struct EventEditorRequest {
    QString firm;
    std::vector<Company> companies;
    agenda::WallTime initialStart;
    std::optional<agenda::AgendaItem> event;
    std::optional<std::int64_t> initialAssignee;
    std::optional<QString> initialCompany;
    std::optional<QString> initialKind;
    std::vector<agenda::Member> members;
    // The user's time zone, in which the editor shows and reads times.
    QString zone;
};
QCoro::Task<bool> showAgendaEventEditor(QWidget* context, ApiClient& api, EventEditorRequest request);

} // namespace kv
