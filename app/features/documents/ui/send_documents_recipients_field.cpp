/*
 * User actions reach this widget through line edit signals, button clicks and an event filter, and
 * each handler passes the action to `m_model` and then calls sync(). sync() is the one path from
 * the model back to the screen: it rewrites the input, the chips, the placeholder, the message and
 * the suggestions, then emits resized(). The chips are rebuilt only when the recipients differ
 * from `m_shownValues`, the suggestions on each pass. The small painted widgets at the top hold no
 * recipient logic and read the palette while painting, so they follow the current theme.
 */
#include "features/documents/ui/send_documents_recipients_field.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/form_parts.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kMailInputMin = 160;
constexpr int kMailInputMax = 320;
constexpr int kMailRowHeight = 40;

// The framed box of the field: the border takes the accent while the input has the focus and
// the error colour while the field shows a message.
class MailRecipientsBox : public QWidget {
public:
    using QWidget::QWidget;
    bool focused = false;
    bool failed = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = Palette::current();
        // An error outranks the focus: a focused field with a message shows the error colour, not
        // the accent.
        const QColor edge = failed ? pal.error() : focused ? pal.accent() : pal.border();
        p.setPen(QPen(edge, focused || failed ? 2 : 1));
        p.setBrush(pal.surface());
        // The inset of 1 leaves room for half of the 2-wide pen, so the thick frame is not clipped
        // at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radii::control, Radii::control);
    }
};

// One recipient: the address on a tinted pill with its delete button.
class MailRecipientChip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = Palette::current();
        p.setPen(QPen(pal.border(), 1));
        p.setBrush(pal.background());
        // Half a pixel of inset centres the 1-wide pen on a pixel row. The radius of half the
        // height below gives the pill its round ends.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

// One suggested contact: a person icon, the name and the address (muted), each on one line.
class MailSuggestionRow : public QPushButton {
public:
    MailSuggestionRow(QString name, QString email, QWidget* parent)
        : QPushButton(parent), m_name(std::move(name)), m_email(std::move(email))
    {
        setObjectName(u"mailSuggestion"_s);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kMailRowHeight);
        // Without a focus policy a click on a row leaves the focus in the input, so the box keeps
        // its accent while a contact is picked.
        setFocusPolicy(Qt::NoFocus);
        // The name and address are painted by hand and the button has no text of its own, so
        // assistive tools need them here.
        setAccessibleName(m_name + u' ' + m_email);
    }
    QString email() const { return m_email; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = Palette::current();
        if (underMouse())
            p.fillRect(rect(), pal.background());
        const int pad = 12;
        makeIcon(icon::person, PaletteRole::inkMuted).paint(&p, QRect(pad, (height() - 18) / 2, 18, 18));
        const int textLeft = pad + 18 + 8;
        // Name and address share the space right of the icon. At a width of 400, textLeft is 38
        // and half is 175: the name spans 38 to 213, the address starts 8 further on at 221 and is
        // 167 wide, ending at 388, which leaves the padding of 12.
        const int half = (width() - textLeft - pad) / 2;
        QFont nameFont = TextStyles::bodyMedium();
        p.setFont(nameFont);
        p.setPen(pal.ink());
        const QRect nameRect(textLeft, 0, half, height());
        p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(nameFont).elidedText(m_name, Qt::ElideRight, nameRect.width()));
        QFont mailFont = TextStyles::bodySmall();
        p.setFont(mailFont);
        p.setPen(pal.inkMuted());
        const QRect mailRect(textLeft + half + 8, 0, width() - textLeft - half - 8 - pad, height());
        p.drawText(mailRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(mailFont).elidedText(m_email, Qt::ElideRight, mailRect.width()));
    }
    void enterEvent(QEnterEvent* e) override
    {
        QPushButton::enterEvent(e);
        // paintEvent() picks the hover fill from underMouse(), so entering and leaving must each
        // ask for a repaint.
        update();
    }
    void leaveEvent(QEvent* e) override
    {
        QPushButton::leaveEvent(e);
        update();
    }

private:
    QString m_name;
    QString m_email;
};

// The bordered list under the field.
class MailSuggestionList : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = Palette::current();
        p.setPen(QPen(pal.border(), 1));
        p.setBrush(pal.surface());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::control, Radii::control);
    }
};

} // namespace

SendDocumentsRecipientsField::SendDocumentsRecipientsField(const QString& objectName, const QString& label,
                                                           const QString& hint, QStringList& values,
                                                           const QStringList* exclude, QWidget* parent)
    : QWidget(parent), m_model(values, exclude), m_hint(hint)
{
    setObjectName(objectName);
    // This only passes the notice on and redraws nothing, which is why the callers of the model
    // follow up with sync() themselves.
    m_model.onChanged = [this] { Q_EMIT changed(); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* title = new QLabel(label);
    title->setObjectName(objectName + u"Label"_s);
    title->setFont(TextStyles::labelMedium());
    column->addWidget(title);

    auto* box = new MailRecipientsBox;
    m_box = box;
    m_box->setObjectName(objectName + u"Box"_s);
    m_box->setCursor(Qt::IBeamCursor);
    // The filter on the box catches presses beside the input; the one on the input, set below,
    // sees Backspace and the focus changes before the line edit handles them.
    m_box->installEventFilter(this);
    m_flow = new FlowLayout(6, m_box);
    m_flow->setContentsMargins(10, 6, 10, 6);
    m_input = new QLineEdit;
    m_input->setObjectName(objectName + u"Input"_s);
    m_input->setFrame(false);
    m_input->setMinimumWidth(kMailInputMin);
    m_input->setMaximumWidth(kMailInputMax);
    m_input->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    applyStyle(m_input, {StyleRule(u"QLineEdit"_s).transparentBackground().noBorder()});
    m_input->installEventFilter(this);
    title->setBuddy(m_input);
    m_flow->addWidget(m_input);
    column->addWidget(m_box);

    m_error = messageLabel(objectName + u"Error"_s, TextTone::error);
    m_error->setFont(TextStyles::bodySmall());
    // Caps the message at three text lines plus 2 pixels: with a line spacing of 15 that is 47.
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 3 + 2);
    column->addWidget(m_error);

    m_suggestions = new MailSuggestionList;
    m_suggestions->setObjectName(objectName + u"Suggestions"_s);
    m_suggestionColumn = new QVBoxLayout(m_suggestions);
    // The side margins of 1 keep a row's hover fill off the list's painted border.
    m_suggestionColumn->setContentsMargins(1, 4, 1, 4);
    m_suggestionColumn->setSpacing(0);
    m_suggestions->hide();
    column->addWidget(m_suggestions);

    // textEdited fires for the user's typing only. The setText() in sync() does not raise it, so
    // the model's own rewrite of the text is not fed back as input.
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.onInput(text);
        sync();
    });
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        m_model.submit();
        sync();
        m_input->setFocus(Qt::OtherFocusReason);
    });
    // Called directly because sync() would skip the chips: a theme change leaves the recipients
    // equal to `m_shownValues`.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] { rebuildChips(); });
    sync();
}

QList<QPushButton*> SendDocumentsRecipientsField::suggestionRows() const
{
    QList<QPushButton*> rows;
    for (const QPointer<QPushButton>& row : m_rows)
        if (row)
            rows.append(row);
    return rows;
}

QList<QPushButton*> SendDocumentsRecipientsField::removeButtons() const
{
    QList<QPushButton*> buttons;
    // Finds the button by the object name that rebuildChips() gives it, so the two names must stay
    // the same.
    for (const QPointer<QWidget>& chip : m_chips)
        if (chip)
            if (auto* button = chip->findChild<QPushButton*>(u"removeRecipient"_s))
                buttons.append(button);
    return buttons;
}

QString SendDocumentsRecipientsField::shownError() const
{
    // The model's message hides the dialog's without clearing it; the dialog's shows again once
    // the model has none.
    const QString own = m_model.errorText();
    return own.isEmpty() ? m_dialogError : own;
}

void SendDocumentsRecipientsField::setContacts(std::vector<ThirdParty> contacts)
{
    m_contacts = std::move(contacts);
    rebuildSuggestions();
    Q_EMIT resized();
}

void SendDocumentsRecipientsField::setErrorText(const QString& text)
{
    if (m_dialogError == text)
        return;
    m_dialogError = text;
    sync();
}

bool SendDocumentsRecipientsField::commitPending()
{
    // The result is kept until after sync(), so the new chips or the message for a rejected piece
    // are on screen when the caller gets its answer.
    const bool ok = m_model.commitPending();
    sync();
    return ok;
}

void SendDocumentsRecipientsField::refresh() { sync(); }

bool SendDocumentsRecipientsField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The order of the tests matters: backspace() may change the recipients, so it is
            // asked only when there is no text left to delete. When it reports true the key is
            // swallowed; otherwise the line edit handles it as usual.
            if (key->key() == Qt::Key_Backspace && m_input->text().isEmpty() && m_model.backspace()) {
                sync();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Qt moves the focus before it sends these events, so hasFocus() already gives the new
            // state.
            applyBoxLook();
        }
    } else if (watched == m_box && event->type() == QEvent::MouseButtonPress && isEnabled()) {
        m_input->setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

void SendDocumentsRecipientsField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Disabling the field empties the suggestion list and enabling it fills the list again, both
    // through rebuildSuggestions().
    if (event->type() == QEvent::EnabledChange)
        sync();
}

void SendDocumentsRecipientsField::sync()
{
    // Writes the text only when the model changed it, for instance after it became a chip. Setting
    // equal text would throw the cursor to the end while the user edits in the middle.
    if (m_input->text() != m_model.input()) {
        m_input->setText(m_model.input());
        m_input->setCursorPosition(static_cast<int>(m_model.input().size()));
    }
    if (m_shownValues != m_model.values())
        rebuildChips();
    m_input->setPlaceholderText(m_model.values().isEmpty() ? m_hint : QString());
    showMessage(m_error, shownError());
    rebuildSuggestions();
    applyBoxLook();
    Q_EMIT resized();
}

void SendDocumentsRecipientsField::rebuildChips()
{
    for (const QPointer<QWidget>& chip : m_chips)
        if (chip) {
            m_flow->removeWidget(chip);
            // Deletion waits for the event loop because this can run inside the click of the
            // chip's own delete button. Hiding the chip makes it vanish at once.
            chip->deleteLater();
            chip->hide();
        }
    m_chips.clear();
    // The input leaves the layout and returns after the last chip, which keeps it at the end. It
    // stays a child of the box throughout, so its text and focus survive.
    m_flow->removeWidget(m_input);
    for (const QString& address : m_model.values()) {
        auto* chip = new MailRecipientChip(m_box);
        chip->setObjectName(u"recipientChip"_s);
        chip->setProperty("address", address);
        chip->setCursor(Qt::ArrowCursor);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 2, 4, 2);
        row->setSpacing(2);
        auto* text = new QLabel(address);
        // Typed text must be shown literally; the label's automatic format could read it as rich
        // text.
        text->setTextFormat(Qt::PlainText);
        text->setFont(TextStyles::bodySmall());
        row->addWidget(text);
        auto* remove = new QPushButton;
        remove->setObjectName(u"removeRecipient"_s);
        remove->setIcon(makeIcon(icon::close, PaletteRole::inkMuted));
        remove->setIconSize(QSize(14, 14));
        remove->setFixedSize(22, 22);
        remove->setFlat(true);
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(Strings::of(u"mail.remove_recipient"_s, {{u"email"_s, address}}));
        remove->setAccessibleName(remove->toolTip());
        setButtonVariant(remove, ButtonVariant::Text);
        // The address is captured by value because the loop variable refers into the list that
        // remove() changes.
        connect(remove, &QPushButton::clicked, this, [this, address] {
            m_model.remove(address);
            sync();
        });
        row->addWidget(remove);
        m_flow->addWidget(chip);
        // A child created under a parent that is already visible starts hidden, so it is shown
        // explicitly.
        chip->show();
        m_chips.append(chip);
    }
    m_flow->addWidget(m_input);
    // Records what is on screen; without it sync() would rebuild the chips on each keystroke.
    m_shownValues = m_model.values();
    m_box->updateGeometry();
}

void SendDocumentsRecipientsField::rebuildSuggestions()
{
    for (const QPointer<QPushButton>& row : m_rows)
        if (row) {
            m_suggestionColumn->removeWidget(row);
            row->hide();
            // As with the chips, the row may be the sender of the click being handled, so it is
            // not deleted on the spot.
            row->deleteLater();
        }
    m_rows.clear();
    // A disabled field offers no contacts, whatever text it holds.
    const std::vector<ThirdParty> found = isEnabled() ? m_model.suggestions(m_contacts) : std::vector<ThirdParty>{};
    for (const ThirdParty& contact : found) {
        auto* row = new MailSuggestionRow(contact.name, contact.email.value_or(QString()).trimmed(), m_suggestions);
        // The contact is copied into the handler, since `found` is gone when this method returns
        // and `m_contacts` may be replaced before the click.
        connect(row, &QPushButton::clicked, this, [this, contact] {
            m_model.pick(contact);
            sync();
            m_input->setFocus(Qt::OtherFocusReason);
        });
        m_suggestionColumn->addWidget(row);
        row->show();
        m_rows.append(row);
    }
    m_suggestions->setVisible(!found.empty());
}

void SendDocumentsRecipientsField::applyBoxLook()
{
    // The cast holds because the constructor always creates `m_box` as a MailRecipientsBox.
    auto* box = static_cast<MailRecipientsBox*>(m_box);
    box->focused = m_input->hasFocus();
    box->failed = !shownError().isEmpty();
    box->update();
}

} // namespace kv
