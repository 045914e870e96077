/*
 * Lets someone without an account ask for one, with a directory search that can fill in the form.
 * Typing goes through searchChanged() and a debounce to search(), whose answer showResults() turns
 * into rows; a click on a row reaches pick(), which copies the entry into the fields. submit()
 * checks the form, has signup::requestBody() build the JSON and sends it. m_generation ties the
 * search steps together: an answer is used only if the number it started with is still current.
 * m_busy, m_sent and m_error drive refresh(), which swaps the form for the thank-you view once the
 * request is sent.
 */
#include "features/signin/ui/signup_request_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/remote_image.h"
#include "kit/fields/lookup_kit.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace signup {

// Gives an entry's value as text whatever its JSON type. A missing key gives an empty string, and
// a value that is not a string is written out as JSON, so a postal code stored as the number 1204
// becomes "1204" instead of making get() throw.
QString entryText(const Json& entry, const char* key)
{
    const Json* v = json::at(entry, key);
    if (!v)
        return {};
    return v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump());
}

// Joins with a blank and trims afterwards, so one missing part leaves no stray space: "1204" and
// "Bern" give "1204 Bern", no postal code gives "Bern", and neither gives an empty string.
QString pickedCity(const Json& entry)
{
    const QString joined = entryText(entry, "postal_code") + u' ' + entryText(entry, "city");
    return joined.trimmed();
}

// Builds the request from the form's values, so edits made after a pick win over the entry's own
// data. The picked entry itself adds only its id and its locale.
Json requestBody(const Form& form, const std::optional<Json>& picked)
{
    Json body = Json::object();
    if (picked) {
        // The id is copied as JSON and keeps its type, number or string.
        if (const Json* id = json::at(*picked, "id"))
            body["directory_entry_id"] = *id;
    }
    // Blank optional fields are left out of the body rather than sent as empty strings; a message
    // of three spaces adds no key.
    const auto optional = [&body](const char* key, const QString& value) {
        const QString text = value.trimmed();
        if (!text.isEmpty())
            body[key] = text.toStdString();
    };
    body["name"] = form.name.trimmed().toStdString();
    optional("itaa_number", form.itaa);
    optional("contact_name", form.contact);
    body["email"] = form.email.trimmed().toStdString();
    optional("phone", form.phone);
    optional("city", form.city);
    optional("message", form.message);
    // A non-empty text proves that the key exists, which makes the dereference in the next line
    // valid.
    if (picked && !entryText(*picked, "locale").isEmpty())
        body["locale"] = *json::at(*picked, "locale");
    return body;
}

} // namespace signup

namespace {

constexpr int kAvatarRadius = 14;
constexpr int kAvatarGlyph = 14;
constexpr int kSearchIcon = 18;
constexpr int kSentIcon = 24;
constexpr int kBusyRing = 14;
constexpr int kMessageLines = 3;
constexpr int kColumnGap = 12;

// One line of text cut with an ellipsis when the row is too narrow.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(QString text, QFont font, bool muted, QWidget* parent = nullptr)
        : QWidget(parent), m_text(std::move(text)), m_muted(muted)
    {
        setFont(font);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setToolTip(m_text.toHtmlEscaped());
    }
    QString text() const { return m_text; }
    // Asks for the full text's width, while the minimum below is zero wide. A layout can therefore
    // squeeze the label, and paintEvent() cuts the text to what is left.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const Palette& pal = Palette::current();
        p.setPen(m_muted ? pal.inkMuted() : pal.ink());
        // Drawn as plain text: directory names come from the service.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    bool m_muted;
};

// The round picture of a directory entry: its logo when it loads, else a business glyph.
class EntryAvatar : public QWidget {
public:
    explicit EntryAvatar(const QString& logoUrl, QWidget* parent = nullptr) : QWidget(parent)
    {
        setFixedSize(2 * kAvatarRadius, 2 * kAvatarRadius);
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
        // The load is started only for a non-blank address. It gets a guarded pointer because the
        // row may be gone before the picture arrives.
        if (!logoUrl.trimmed().isEmpty())
            launch(load(QPointer<EntryAvatar>(this), QUrl(logoUrl.trimmed())), u"directory logo"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = Palette::current();
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.fillPath(circle, pal.surfaceAlt());
        if (!m_logo.isNull()) {
            p.setClipPath(circle);
            p.drawImage(QRectF(rect()), m_logo);
            return;
        }
        // Centres the glyph: (28 - 14) / 2 leaves 7 pixels on each side.
        const double offset = (width() - kAvatarGlyph) / 2.0;
        drawIcon(p, QRectF(offset, offset, kAvatarGlyph, kAvatarGlyph), icon::business, PaletteRole::inkMuted);
    }

private:
    // Static, with its parameters taken by value: the coroutine keeps its own copies across the
    // wait and reaches the widget only through the guarded pointer.
    static QCoro::Task<void> load(QPointer<EntryAvatar> self, QUrl url)
    {
        const std::optional<QImage> image = co_await RemoteImageLoader::shared().load(url);
        // Without an image m_logo stays null, and paintEvent() goes on drawing the business glyph.
        if (!self || !image)
            co_return;
        self->m_logo = image->scaled(self->size() * self->devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                     Qt::SmoothTransformation);
        self->update();
    }

    QImage m_logo;
};

// The list inside the results' box: as high as its rows up to a limit, scrolling beyond.
class ResultsScroll : public QScrollArea {
public:
    explicit ResultsScroll(QWidget* parent = nullptr) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }
    // Follows the rows' height up to the limit. The 2 taken off are the one-pixel margins
    // ResultsFrame adds above and below, so the box with its border stays within
    // kResultsMaxHeight.
    QSize sizeHint() const override
    {
        const int rows = widget() ? widget()->sizeHint().height() : 0;
        return {0, std::min(rows, SignupRequestDialog::kResultsMaxHeight - 2)};
    }
    // Minimum and preferred height are the same, so a tight layout cannot squash the list below
    // its rows.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// The results' box: a thin rounded border in the theme's outline colour around the list.
class ResultsFrame : public QWidget {
public:
    explicit ResultsFrame(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(u"results"_s);
        auto* layout = new QVBoxLayout(this);
        // One pixel on each side keeps the list from covering the border drawn in paintEvent().
        layout->setContentsMargins(1, 1, 1, 1);
        scroll = new ResultsScroll;
        layout->addWidget(scroll);
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }
    ResultsScroll* scroll = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::current().border(), 1));
        p.setBrush(Qt::NoBrush);
        // A one-pixel line is centred on its path. Moving the path in by half a pixel puts the
        // line fully inside the widget instead of cutting off its outer half.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::menu, Radii::menu);
    }
};

// The dialog's content: the form at its fixed width, scrolling when the window is too low.
class FormScroll : public QScrollArea {
public:
    explicit FormScroll(QWidget* page, QWidget* parent = nullptr) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(page);
        // setWidget() turns the page's background on; the card's surface shows through instead.
        page->setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
    }
    // Adds the vertical bar's width to the page's, so the fixed-width form is not cut off when the
    // bar appears.
    QSize sizeHint() const override
    {
        const QSize page = widget() ? widget()->sizeHint() : QSize();
        return {SignupRequestDialog::kContentWidth + verticalScrollBar()->sizeHint().width(), page.height()};
    }
    // Lets the dialog shrink to 160 pixels of form and scroll the rest; a page lower than that
    // keeps its own height as the minimum.
    QSize minimumSizeHint() const override
    {
        return {SignupRequestDialog::kContentWidth + verticalScrollBar()->sizeHint().width(),
                std::min(sizeHint().height(), kMinVisibleHeight)};
    }

private:
    static constexpr int kMinVisibleHeight = 160;
};

} // namespace

// The debounce comes from the factory in the options when there is one. Otherwise qtDebounces()
// supplies a factory, and the second pair of parentheses calls it.
SignupRequestDialog::SignupRequestDialog(ApiClient& api, Options options, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_debounce(options.debounce ? options.debounce() : qtDebounces()())
{
    setObjectName(u"signupRequestDialog"_s);
    setTone(DialogTone::neutral);
    // The dialog's icon box paints the glyph in the tone's colour.
    setIcon(makeIcon(icon::business, PaletteRole::ink));

    auto* page = new QWidget;
    page->setFixedWidth(kContentWidth);
    page->setAutoFillBackground(false);
    // The form and the thank-you view sit in the same column, and refresh() shows one of them at a
    // time. The stretch added last keeps the visible one at the top.
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);

    // ---- the form ----
    m_formView = new QWidget;
    auto* column = new QVBoxLayout(m_formView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColumnGap);
    m_hint = messageLabel(u"hint"_s, TextTone::muted);
    m_hint->setFont(TextStyles::bodySmall());
    column->addWidget(m_hint);

    m_search = new FormField(u"search"_s);
    m_search->edit()->addAction(makeIcon(icon::search, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    m_search->edit()->setClearButtonEnabled(false);
    // Only the user's edits search: a pick writes the entry's name here without a new search.
    connect(m_search->edit(), &QLineEdit::textEdited, this, &SignupRequestDialog::searchChanged);
    column->addWidget(m_search);

    auto* results = new ResultsFrame;
    m_resultsBox = results;
    m_resultsList = results->scroll;
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    m_resultRows = new QVBoxLayout(rows);
    m_resultRows->setContentsMargins(4, 4, 4, 4);
    m_resultRows->setSpacing(0);
    m_resultsList->setWidget(rows);
    // Has to follow setWidget(), which undoes the same setting made above.
    rows->setAutoFillBackground(false);
    // Hidden until there are results, since the frame would otherwise draw its border around
    // nothing.
    m_resultsBox->hide();
    column->addWidget(m_resultsBox);

    m_name = new FormField(u"name"_s);
    column->addWidget(m_name);
    auto* pairOne = new QHBoxLayout;
    pairOne->setSpacing(kColumnGap);
    m_itaa = new FormField(u"itaa"_s);
    m_city = new FormField(u"city"_s);
    pairOne->addWidget(m_itaa, 1);
    pairOne->addWidget(m_city, 1);
    column->addLayout(pairOne);
    m_contact = new FormField(u"contact"_s);
    column->addWidget(m_contact);
    auto* pairTwo = new QHBoxLayout;
    pairTwo->setSpacing(kColumnGap);
    m_email = new FormField(u"email"_s);
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_phone = new FormField(u"phone"_s);
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    pairTwo->addWidget(m_email, 1);
    pairTwo->addWidget(m_phone, 1);
    column->addLayout(pairTwo);

    auto* messageBox = new QVBoxLayout;
    messageBox->setSpacing(4);
    m_messageLabel = new QLabel;
    m_messageLabel->setFont(TextStyles::labelMedium());
    m_message = new QPlainTextEdit;
    m_message->setObjectName(u"message"_s);
    // Tab moves on to the next control instead of typing a tab into the message.
    m_message->setTabChangesFocus(true);
    m_messageLabel->setBuddy(m_message);
    const QFontMetrics lines(m_message->font());
    // Sized for three lines of text plus what surrounds them: the document margin and the frame,
    // each counted twice for top and bottom, and 4 spare pixels.
    m_message->setFixedHeight(lines.lineSpacing() * kMessageLines + 2 * int(m_message->document()->documentMargin())
                              + 2 * m_message->frameWidth() + 4);
    messageBox->addWidget(m_messageLabel);
    messageBox->addWidget(m_message);
    column->addLayout(messageBox);

    m_errorLabel = messageLabel(u"error"_s, TextTone::fixedRed);
    column->addWidget(m_errorLabel);
    stack->addWidget(m_formView);

    // ---- once sent ----
    m_sentView = new QWidget;
    auto* sent = new QHBoxLayout(m_sentView);
    sent->setContentsMargins(0, 0, 0, 0);
    sent->setSpacing(10);
    m_sentIcon = new QLabel;
    m_sentIcon->setObjectName(u"sentIcon"_s);
    sent->addWidget(m_sentIcon, 0, Qt::AlignTop);
    m_sentText = messageLabel(u"sent"_s, TextTone::ink);
    m_sentText->setFont(TextStyles::bodyLarge());
    sent->addWidget(m_sentText, 1, Qt::AlignVCenter);
    stack->addWidget(m_sentView);
    stack->addStretch(1);
    m_scroll = new FormScroll(page);
    setContent(m_scroll);

    m_cancel = makeButton(u"cancel"_s, ButtonVariant::Text);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    addAction(m_cancel);
    m_submit = makeButton(u"submit"_s, ButtonVariant::Filled);
    m_submit->setIconSize(QSize(kBusyRing, kBusyRing));
    connect(m_submit, &QPushButton::clicked, this, [this] { launch(submit(), u"sign-up request"_s); });
    addAction(m_submit);
    m_close = makeButton(u"close"_s, ButtonVariant::Filled);
    connect(m_close, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    addAction(m_close);

    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &SignupRequestDialog::applyTexts);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &SignupRequestDialog::refresh);
    // Sets the texts and, through refresh(), hides the thank-you view and the close button for the
    // start.
    applyTexts();
    m_search->edit()->setFocus();
}

SignupRequestDialog::~SignupRequestDialog()
{
    // A search still waiting never starts, and an answer still under way changes nothing.
    m_debounce->cancel();
    ++m_generation;
}

signup::Form SignupRequestDialog::form() const
{
    return signup::Form{m_name->text(),  m_itaa->text(), m_contact->text(),       m_email->text(),
                        m_phone->text(), m_city->text(), m_message->toPlainText()};
}

// Runs on the user's edits and puts the work off until the debounce fires, so the text is captured
// by value.
void SignupRequestDialog::searchChanged(const QString& text)
{
    m_debounce->start(kSearchDebounce, [this, text] {
        const QString trimmed = text.trimmed();
        // Raised before the length check, so that shortening the text also outdates a running
        // search. With "ab" being searched as 1, cutting it to "a" makes the number 2 and empties
        // the list, and the answer for 1 is then dropped.
        const int generation = ++m_generation;
        if (trimmed.size() < 2) {
            m_results.clear();
            showResults();
            return;
        }
        launch(search(trimmed, generation), u"sign-up directory search"_s);
    });
}

// Takes the text by value because it must outlive the caller across the wait.
QCoro::Task<void> SignupRequestDialog::search(QString text, int generation)
{
    QPointer<SignupRequestDialog> self(this);
    std::vector<Json> found;
    bool failed = false;
    try {
        found = co_await m_api.signupFiduciaries(text);
    } catch (...) {
        // A failed search is not reported: it ends as an empty list, and the form can still be
        // filled in by hand.
        failed = true;
    }
    // An answer overtaken by a newer search, a pick or the dialog's end is dropped.
    if (!self || generation != m_generation)
        co_return;
    if (failed)
        found.clear();
    m_results = std::move(found);
    showResults();
}

// Overwrites the search field and the five fields an entry can supply, clearing those for which it
// has no value. Contact and message stay as typed.
void SignupRequestDialog::pick(const Json& entry)
{
    m_picked = entry;
    m_results.clear();
    // Stops the search that is waiting, and the new number drops one already running; either could
    // otherwise reopen the list just after the choice.
    m_debounce->cancel();
    ++m_generation;
    const QString name = signup::entryText(entry, "name");
    m_search->edit()->setText(name);
    m_name->edit()->setText(name);
    m_itaa->edit()->setText(signup::entryText(entry, "itaa_number"));
    m_email->edit()->setText(signup::entryText(entry, "email"));
    m_phone->edit()->setText(signup::entryText(entry, "phone"));
    m_city->edit()->setText(signup::pickedCity(entry));
    showResults();
}

// Rebuilds the rows from m_results, so callers change that list first and then call this.
void SignupRequestDialog::showResults()
{
    // Rows go later: a row's own click may be what rebuilds the list.
    while (QLayoutItem* item = m_resultRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() acts only once control is back in the event loop, so the old row is
            // hidden now to keep it from showing beside the new ones.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting it does not delete the widget it
        // holds.
        delete item;
    }
    for (const Json& entry : m_results) {
        auto* row = new OptionRow;
        row->setObjectName(u"result"_s);
        row->setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(8, 6, 8, 6);
        h->setSpacing(10);
        h->addWidget(new EntryAvatar(signup::entryText(entry, "logo_url")), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new ElidedLabel(signup::entryText(entry, "name"), TextStyles::bodyMedium(), false));
        // Only the parts that exist are joined, as in "ITAA 123 · Bern". With neither, the line
        // stays empty but keeps its height, so rows are equally tall.
        QStringList sub;
        const QString itaa = signup::entryText(entry, "itaa_number");
        if (!itaa.isEmpty())
            sub << u"ITAA "_s + itaa;
        const QString city = signup::entryText(entry, "city");
        if (!city.isEmpty())
            sub << city;
        texts->addWidget(new ElidedLabel(sub.join(u" · "_s), TextStyles::bodySmall(), true));
        h->addLayout(texts, 1);
        // A copy held by the row's own handler. pick() clears m_results while still reading the
        // entry, so a reference into that list would dangle; the copy lasts because the clicked
        // row is deleted later.
        const Json picked = entry;
        connect(row, &OptionRow::clicked, this, [this, picked] { pick(picked); });
        m_resultRows->addWidget(row);
    }
    m_resultsBox->setVisible(!m_results.empty());
    // The height hint depends on the rows just added, and the layouts have to be told to ask for
    // it again.
    m_resultsList->updateGeometry();
    m_resultsBox->updateGeometry();
}

// Runs at the start and on a language change. It ends in refresh() because the error line and the
// visible view depend on state as well.
void SignupRequestDialog::applyTexts()
{
    setTitle(Strings::of(u"signup.title"_s));
    showMessage(m_hint, Strings::of(u"signup.hint"_s));
    m_search->setLabel(Strings::of(u"signup.search"_s));
    m_search->setNote(Strings::of(u"signup.search_help"_s));
    m_name->setLabel(Strings::of(u"signup.name"_s));
    m_itaa->setLabel(u"ITAA"_s);
    m_city->setLabel(Strings::of(u"signup.city"_s));
    m_contact->setLabel(Strings::of(u"signup.contact"_s));
    m_email->setLabel(Strings::of(u"signup.email"_s));
    m_phone->setLabel(Strings::of(u"signup.phone"_s));
    m_messageLabel->setText(Strings::of(u"signup.message"_s));
    showMessage(m_sentText, Strings::of(u"signup.sent"_s));
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    m_submit->setText(Strings::of(u"signup.submit"_s));
    m_close->setText(Strings::of(u"common.close"_s));
    refresh();
}

// Derives visibility, enabled state and icons from m_sent, m_busy and m_error, so a change to one
// of them needs a call to this. While a request runs the form's fields and both its buttons are
// locked.
void SignupRequestDialog::refresh()
{
    m_formView->setVisible(!m_sent);
    m_sentView->setVisible(m_sent);
    m_scroll->updateGeometry();
    m_cancel->setVisible(!m_sent);
    m_submit->setVisible(!m_sent);
    m_close->setVisible(m_sent);
    m_cancel->setEnabled(!m_busy);
    m_submit->setEnabled(!m_busy);
    m_submit->setIcon(m_busy ? makeIcon(icon::hourglassEmpty, PaletteRole::inkMuted)
                             : makeIcon(icon::send, PaletteRole::onAccent));
    for (FormField* f : {m_name, m_itaa, m_city, m_contact, m_email, m_phone})
        f->edit()->setEnabled(!m_busy);
    m_message->setEnabled(!m_busy);
    setIconPixmap(m_sentIcon, icon::checkCircleOutline, PaletteRole::success, kSentIcon);
    showMessage(m_errorLabel, m_error.value_or(QString()));
}

QCoro::Task<void> SignupRequestDialog::submit()
{
    // Ignores a second call while a request is running, and after one has succeeded.
    if (m_busy || m_sent)
        co_return;
    const signup::Form fields = form();
    // Name and email are the only required fields. They are trimmed first, so blanks alone count
    // as missing, and the check comes before m_busy is set, which leaves the form open for
    // correction.
    if (fields.name.trimmed().isEmpty() || fields.email.trimmed().isEmpty()) {
        m_error = Strings::of(u"signup.required"_s);
        refresh();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    refresh();
    QPointer<SignupRequestDialog> self(this);
    // Built before the wait, so what is sent is the form as it stood when submit() was called.
    const Json body = signup::requestBody(fields, m_picked);
    std::optional<QString> failure;
    try {
        co_await m_api.submitSignupRequest(body);
    } catch (const ApiException& e) {
        // Handlers are tried in order, so the service's own message is taken first and
        // failureText() covers the remaining standard exceptions.
        failure = e.message;
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // The user may have left during the request. The outcome is still in a local, so nothing of
    // the dialog is touched when it is gone.
    if (!self)
        co_return;
    // A failure keeps the form and its contents for another try. Success sets m_sent, which is not
    // reset afterwards, so this dialog sends at most one accepted request.
    if (failure)
        m_error = failure;
    else
        m_sent = true;
    m_busy = false;
    refresh();
}

QCoro::Task<void> showSignupRequestDialog(QWidget* from, ApiClient& api, SignupRequestDialog::Options options)
{
    Navigator* nav = Navigator::of(from);
    // Without a navigator around the calling widget no dialog is created and the call simply ends.
    if (!nav)
        co_return;
    auto* dialog = new SignupRequestDialog(api, std::move(options));
    DialogOptions dialogOptions;
    dialogOptions.name = u"signup-request"_s;
    // The result is not read: cancel and close both finish without a value, and a sent request has
    // already been confirmed inside the dialog.
    co_await nav->showDialog(dialog, dialogOptions);
}

} // namespace kv
