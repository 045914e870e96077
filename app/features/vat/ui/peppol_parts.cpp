/*
 * Draws the building blocks of the Peppol screens: a logo, a table of document types, a row of the
 * call log, and dialogs for registering, deleting and browsing the catalogue. Each dialog comes as
 * a pair: a plain function builds the widgets, and a coroutine shows them through the navigator
 * and waits. In the register and delete dialogs the entered data travels through a shared optional
 * that the confirm button fills, while the dialog's own answer just tells that it was confirmed.
 * The table and the catalogue add their rows in portions above a "more" button and keep a cursor
 * of how far they have come.
 */
#include "features/vat/ui/peppol_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "features/vat/ui/vat_text_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/delayed_tip.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/list_paging.h"
#include "kit/controls/live_results.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/status_parts.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/peppol_glyph.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/peppol.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/formats.h"
#include "util/live_query.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Used by the rows of both the document table and the catalogue, so the full id appears after the
// same wait in either place.
constexpr std::chrono::milliseconds kRowTipDelay{600};

QString ptx(const QString& key, const StringArgs& args = {}) { return Strings::of(key, args); }

void paintRed(QPushButton* button)
{
    applyStyle(button, {StyleRule(u"QPushButton"_s)
                            .background(toneColour(Tone::red))
                            .color(tone::onTone())
                            .noBorder()
                            .radius(8)
                            .padding(u"8px 16px"_s)});
}

} // namespace

// The pixmap is drawn once, in the colour given at the call. The label is exactly the icon's size,
// so a layout cannot stretch it.
QLabel* iconLabel(QStringView name, const QColor& colour, int size)
{
    auto* label = new QLabel;
    label->setPixmap(makeIcon(name, colour).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// ---- logo and copy -------------------------------------------------------------------------

PeppolLogo::PeppolLogo(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    // Repainting is enough after a theme change, because paintEvent() asks the palette for the ink
    // colour each time and stores none.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void PeppolLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor ink = Palette::current().ink();
    // The glyph takes 24 by 24 pixels from the left edge. The word starts at 28, which leaves a
    // gap of 4 pixels.
    paintPeppolGlyph(p, QRectF(0, 1, 24, 24), ink);
    QFont f = TextStyles::font(TextStyle::titleLarge);
    f.setWeight(QFont::Bold);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(28, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, u"peppol"_s);
}

// ---- access point, documents -------------------------------------------------------------------

// One row of the document table: name and short id, family, description, copy.
static QWidget* documentLine(QWidget* name, QWidget* family, QWidget* description, QWidget* copy)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 8);
    h->setSpacing(12);
    // The stretch factors 3, 2 and 5 are shared by the heading and the rows, which is what makes
    // them line up as a table. At a width of 776, taking off 40 for the copy column and three gaps
    // of 12 leaves 700, split into about 210, 140 and 350.
    h->addWidget(name, 3);
    h->addWidget(family, 2);
    h->addWidget(description, 5);
    // The heading passes an empty widget here; the fixed width makes it take the same room as a
    // real copy button.
    copy->setFixedWidth(40);
    h->addWidget(copy);
    return row;
}

// Lays down the heading and the "more" button first and then lets showRows() insert the rows
// between them. The first portion and the later ones therefore go through the same code.
PeppolDocumentTable::PeppolDocumentTable(const std::vector<PeppolDocumentType>& types, QWidget* parent)
    : QWidget(parent), m_types(types)
{
    setObjectName(u"peppolDocumentTable"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto head = [](const char* column) {
        auto* label = peppolMuted(ptx(u"peppol.col."_s + QString::fromLatin1(column)), TextStyle::labelSmall);
        label->setWordWrap(false);
        return label;
    };
    layout->addWidget(documentLine(head("name"), head("family"), head("description"), new QWidget));
    // Has to be set before showRows() runs, along with m_more: the rows are placed relative to the
    // button inside this layout.
    m_layout = layout;
    m_more = makeShowMoreButton(u"peppolDocumentsMore"_s, this);
    layout->addWidget(m_more, 0, Qt::AlignLeft);
    connect(m_more, &QPushButton::clicked, this, [this] {
        m_paging.more();
        showRows();
    });
    showRows();
}

// Adds just the rows that are missing. m_shown carries over between calls: with 50 rows present
// and 80 allowed, the loop makes rows 50 to 79 and leaves the first fifty untouched.
void PeppolDocumentTable::showRows()
{
    const int upTo = m_paging.shown(int(m_types.size()));
    for (; m_shown < upTo; ++m_shown) {
        const PeppolDocumentType& type = m_types[std::size_t(m_shown)];
        QVBoxLayout* layout = m_layout;
        // Looked up again for each row, because each round pushes the button down by two places.
        // With the heading at 0 and the button at 1, the line goes to 1, the row to 2, and the
        // button ends at 3.
        const int at = layout->indexOf(m_more); // rows go above the button
        layout->insertWidget(at, new Hairline);
        auto* name = new QWidget;
        auto* stack = new QVBoxLayout(name);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(weightedLabel(styledLabel(type.name, TextStyle::bodyMedium), QFont::DemiBold));
        auto* id = new ElidedLabel(peppolDocumentShortLabel(type.id));
        QFont f = TextStyles::font(TextStyle::amount);
        f.setPixelSize(11);
        id->setFont(f);
        setTextColour(id, vatMutedInk());
        stack->addWidget(id);
        // Made even when the type has no family, since an empty widget holds the column open and
        // keeps the description in its place.
        QWidget* family = new QWidget;
        if (type.family && !type.family->isEmpty()) {
            auto* holder = new QHBoxLayout(family);
            holder->setContentsMargins(0, 0, 0, 0);
            holder->addWidget(new StatusBadge(*type.family, toneColour(Tone::blue)));
            holder->addStretch(1);
        }
        QWidget* row = documentLine(name, family, peppolMuted(type.description.value_or(QString())),
                                    new PeppolCopyButton(type.id));
        row->setObjectName(u"peppolDocumentRow"_s);
        // The tip gets its own copy of the id, so it does not depend on the record or on the
        // shortened label.
        const QString full = type.id;
        new DelayedTip(row, kRowTipDelay, [full] { return full; });
        layout->insertWidget(at + 1, row);
    }
    // Rows shown by "more" are made after the button: Tab reaches them above it, where they stand.
    stackAsLaidOut(m_layout);
    // Gets the number of rows still to come, which is 0 once the list is complete.
    showRowsLeft(m_more, int(m_types.size()) - m_shown);
}

// ---- look-up details and the call log ---------------------------------------------------------

PeppolLogRow::PeppolLogRow(const PeppolApiLog& log, const QString& zone, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"peppolLogRow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* method = new QWidget;
    method->setFixedWidth(64);
    auto* methodBox = new QHBoxLayout(method);
    methodBox->setContentsMargins(0, 0, 0, 0);
    methodBox->addWidget(new StatusBadge(log.method, toneColour(Tone::blue), {}, true));
    methodBox->addStretch(1);
    row->addWidget(method);
    // A long address is cut to fit the row; the tooltip carries it in full.
    auto* uri = new ElidedLabel(log.uri);
    QFont f = TextStyles::font(TextStyle::amount);
    f.setPixelSize(12);
    uri->setFont(f);
    uri->setToolTip(log.uri);
    row->addWidget(uri, 1);
    // A call that got no status shows a text instead of a number. The tone is worked out from the
    // same optional, so it covers that case too.
    auto* status = new StatusBadge(log.status ? QString::number(*log.status) : ptx(u"peppol.logs_no_status"_s),
                                   toneColour(peppolLogTone(log.status)), {}, true);
    status->setObjectName(u"peppolLogStatus"_s);
    row->addWidget(status);
    // With no duration the label is empty but keeps its 72 pixels, otherwise the time column would
    // shift in that row.
    auto* duration = peppolMono(
        log.durationMs ? ptx(u"peppol.logs_duration"_s, {{u"ms"_s, QString::number(*log.durationMs)}}) : QString(), 12);
    duration->setFixedWidth(72);
    duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(duration, vatMutedInk());
    row->addWidget(duration);
    // A time that is absent or invalid leaves the field blank; a valid one is written for the zone
    // passed in.
    auto* at = peppolMuted(log.createdAt && log.createdAt->isValid() ? dateTimeFormat(zone).format(*log.createdAt)
                                                                     : QString());
    at->setWordWrap(false);
    at->setFixedWidth(118);
    at->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(at);
    layout->addLayout(row);
    // The second line exists just for calls that carry an error text. Its left margin moves it
    // past the method badge, so it reads as belonging to the address above.
    if (log.error && !log.error->isEmpty()) {
        auto* error = styledLabel(*log.error, TextStyle::bodySmall);
        error->setObjectName(u"peppolLogError"_s);
        error->setWordWrap(true);
        error->setContentsMargins(72, 0, 0, 0);
        setTextColour(error, Palette::current().error());
        layout->addWidget(error);
    }
}

// ---- dialogs -----------------------------------------------------------------------------------

namespace {

// Built outside the coroutines that show them: their frames keep no arrays of records.
AlertDialog* registerDialog(const Company& company, const PeppolStatus& shown, const std::optional<QString>& userEmail,
                            const std::shared_ptr<std::optional<PeppolRegisterInput>>& accepted)
{
    // The function returns a finished dialog and keeps nothing itself. What the user enters leaves
    // through accepted, which the caller holds as well and reads after the dialog has closed.
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"peppolRegisterDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(peppolIcon(22, peppolRegisteredColour()));
    dialog->setTitle(ptx(u"peppol.register_title"_s));

    auto* content = new QWidget;
    content->setFixedWidth(500);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* intro = styledLabel(ptx(u"peppol.register_intro"_s), TextStyle::bodyMedium);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    const QString none = kNoValue;
    // An identifier the service already knows comes first, then the one planned from the company's
    // data, and an empty text if neither exists.
    const QString identifier = shown.participantId.value_or(plannedParticipantId(company).value_or(QString()));
    // The strong flag marks the identifier, the one line shown in fixed-width type and given an
    // object name.
    const struct {
        const char* key;
        QString value;
        bool strong;
    } facts[] = {{"peppol.register_company", company.name, false},
                 {"peppol.register_vat", company.vatNumber.value_or(QString()), false},
                 {"peppol.register_identifier", identifier, true},
                 {"peppol.register_address", company.address.value_or(QString()), false}};
    for (const auto& f : facts) {
        auto* row = new QHBoxLayout;
        auto* label = peppolMuted(ptx(QString::fromLatin1(f.key)), TextStyle::bodyMedium);
        label->setFixedWidth(170);
        // An empty identifier falls back to the plain style and shows the same "no value" text as
        // the other lines.
        QLabel* value = f.strong && !f.value.isEmpty()
                            ? weightedLabel(peppolMono(f.value, 13), QFont::DemiBold)
                            : styledLabel(f.value.isEmpty() ? none : f.value, TextStyle::bodyMedium);
        if (f.strong)
            value->setObjectName(u"peppolPlannedId"_s);
        value->setWordWrap(true);
        row->addWidget(label, 0, Qt::AlignTop);
        row->addWidget(value, 1);
        layout->addLayout(row);
    }
    auto* emailLabel = styledLabel(ptx(u"peppol.register_email"_s) + u" *"_s, TextStyle::labelMedium);
    // The address stored with the company is preferred, then the user's own, then an empty field.
    // The phone below has the company's setting as its single source.
    auto* email = new QLineEdit(findSetting(company.settings, "email").value_or(userEmail.value_or(QString())));
    email->setObjectName(u"peppolRegisterEmail"_s);
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    auto* emailError = styledLabel({}, TextStyle::bodySmall);
    emailError->setObjectName(u"peppolRegisterEmailError"_s);
    setTextColour(emailError, toneColour(Tone::red));
    emailError->hide();
    // textEdited fires for typing and not for text set by code. The error goes at the first change
    // and is not checked again before the next confirm.
    QObject::connect(email, &QLineEdit::textEdited, emailError, [emailError, email] {
        emailError->hide();
        markInvalid(email, false);
    });
    auto* phoneLabel = styledLabel(ptx(u"peppol.register_phone"_s), TextStyle::labelMedium);
    auto* phone = new QLineEdit(findSetting(company.settings, "phone").value_or(QString()));
    phone->setObjectName(u"peppolRegisterPhone"_s);
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    layout->addWidget(emailLabel);
    layout->addWidget(email);
    layout->addWidget(emailError);
    layout->addWidget(phoneLabel);
    layout->addWidget(phone);

    // The advanced options, folded at first.
    auto options = std::make_shared<Json>(Json::object());
    for (const QString& name : kPeppolRegisterOptions)
        (*options)[name.toStdString()] = false;
    auto* advanced = makeButton(u"peppolRegisterAdvanced"_s, ButtonVariant::Text);
    advanced->setText(ptx(u"peppol.register_advanced"_s));
    advanced->setIcon(makeIcon(u"expand_more", PaletteRole::ink));
    auto* optionBox = new QWidget;
    auto* optionLayout = new QVBoxLayout(optionBox);
    optionLayout->setContentsMargins(0, 0, 0, 0);
    for (const QString& name : kPeppolRegisterOptions) {
        auto* tile = new SwitchTile(ptx(u"peppol.option."_s + name), ptx(u"peppol.option."_s + name + u"_hint"_s));
        tile->setObjectName(u"peppolOption:"_s + name);
        tile->setValue(false);
        // The switch asks and does not change by itself: the wanted value is stored first and then
        // shown, which keeps switch and data the same.
        QObject::connect(tile, &SwitchTile::toggleRequested, tile, [tile, options, name](bool wanted) {
            (*options)[name.toStdString()] = wanted;
            tile->setValue(wanted);
        });
        optionLayout->addWidget(tile);
    }
    // Folded by hiding, not by leaving the box out, so choices made in it survive folding and
    // still count on confirm.
    optionBox->hide();
    QObject::connect(advanced, &QPushButton::clicked, optionBox, [optionBox, advanced, dialog] {
        optionBox->setVisible(!optionBox->isVisible());
        advanced->setIcon(makeIcon(optionBox->isVisible() ? u"expand_less" : u"expand_more", PaletteRole::ink));
        // The card was placed at its first height: it grows (or shrinks) to the options now.
        dialog->placeAgain();
    });
    layout->addWidget(advanced, 0, Qt::AlignLeft);
    layout->addWidget(optionBox);
    dialog->setContent(content);

    // Cancel answers with an empty QVariant. That is how the caller tells it from the boolean sent
    // by the confirm button.
    dialog->addAnswer(ptx(u"common.cancel"_s), u"cancel"_s, false, QVariant());
    auto* confirm = makeButton(u"confirm"_s, ButtonVariant::Filled);
    confirm->setText(ptx(u"peppol.register_confirm"_s));
    confirm->setIcon(peppolIcon(16, Palette::current().surface()));
    // The handler copies the shared pointers, so the options and the result live as long as the
    // connection does. If the input is not accepted, the result is left empty and the dialog stays
    // open with the field marked.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [=] {
        *accepted = acceptRegistration(email->text(), phone->text(), *options);
        if (!*accepted) {
            emailError->setText(ptx(u"peppol.register_email_required"_s));
            emailError->show();
            markInvalid(email, true);
            return;
        }
        // Comes after accepted has been filled, so a boolean answer guarantees that there is a
        // result to read.
        dialog->finish(true);
    });
    dialog->addAction(confirm);
    return dialog;
}

} // namespace

// The arguments come by value because the coroutine outlives the call that starts it. It gives an
// empty optional when there is no navigator, on cancel, and when the dialog is closed without an
// answer; otherwise the accepted input.
QCoro::Task<std::optional<PeppolRegisterInput>> showPeppolRegisterDialog(QWidget* context, Company company,
                                                                         PeppolStatus shown,
                                                                         std::optional<QString> userEmail)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto accepted = std::make_shared<std::optional<PeppolRegisterInput>>();
    AlertDialog* dialog = registerDialog(company, shown, userEmail, accepted);
    DialogOptions dialogOptions;
    dialogOptions.name = u"peppolRegisterDialog"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, dialogOptions);
    // Tests the type, not the value: cancel yields an invalid QVariant and just the confirm button
    // sends a boolean. The data itself comes from accepted.
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return std::optional<PeppolRegisterInput>(*accepted);
}

namespace {

// Asks for a reason and hands it out through accepted, in the same way as the registration dialog.
// Nothing is deleted here; the dialog collects the choice for its caller.
AlertDialog* deleteDialog(const QString& participantId,
                          const std::shared_ptr<std::optional<PeppolDeleteInput>>& accepted)
{
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"peppolDeleteDialog"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(u"delete_outline", toneColour(Tone::red)));
    dialog->setTitle(ptx(u"peppol.delete_title"_s));
    auto* content = new QWidget;
    content->setFixedWidth(500);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    {
        // Fill and edge are the same red at 8 and 30 percent, so the text on the box stays
        // readable in its normal colour.
        QColor back = toneColour(Tone::red);
        back.setAlphaF(0.08f);
        QColor edge = toneColour(Tone::red);
        edge.setAlphaF(0.3f);
        auto* box = new QFrame;
        box->setObjectName(u"peppolDeleteWarning"_s);
        applyStyle(box, {StyleRule(u"QFrame#peppolDeleteWarning"_s).background(back).border(edge).radius(8)});
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(iconLabel(u"warning", toneColour(Tone::red), 18), 0, Qt::AlignTop);
        auto* text = styledLabel(ptx(u"peppol.delete_warning"_s, {{u"id"_s, participantId}}), TextStyle::bodyMedium);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        layout->addWidget(box);
    }
    layout->addWidget(weightedLabel(styledLabel(ptx(u"peppol.delete_reason"_s), TextStyle::labelLarge), QFont::Bold));
    // Starts empty and no button is checked at first, so a reason has to be picked on purpose.
    // Shared, because the radio buttons write it and the continue button reads it.
    auto reason = std::make_shared<std::optional<QString>>();
    auto* custom = new QPlainTextEdit;
    custom->setObjectName(u"peppolDeleteCustom"_s);
    custom->setPlaceholderText(ptx(u"peppol.reason_custom"_s));
    custom->setFixedHeight(56);
    custom->hide();
    auto* error = styledLabel({}, TextStyle::bodySmall);
    error->setObjectName(u"peppolDeleteError"_s);
    setTextColour(error, toneColour(Tone::red));
    error->hide();
    for (const QString& code : kPeppolDeleteReasons) {
        auto* radio = new QRadioButton(ptx(u"peppol.reason."_s + code));
        radio->setObjectName(u"peppolReason:"_s + code);
        QObject::connect(radio, &QRadioButton::toggled, dialog, [=](bool on) {
            // When the choice moves, toggled fires for the button that goes off as well as for the
            // one that goes on. Acting on the first would store the reason just left.
            if (!on)
                return;
            *reason = code;
            error->hide();
            // The free text belongs to "other" and is hidden for the remaining reasons. Hiding
            // does not clear it, so going back to "other" brings the typed words back.
            custom->setVisible(code == u"other");
        });
        layout->addWidget(radio);
    }
    // Typing removes the message, as picking a reason does, so an old complaint does not stay next
    // to corrected input.
    QObject::connect(custom, &QPlainTextEdit::textChanged, error, [error] { error->hide(); });
    layout->addWidget(custom);
    layout->addWidget(error);
    dialog->setContent(content);
    dialog->addAnswer(ptx(u"common.cancel"_s), u"cancel"_s, false, QVariant());
    auto* next = makeButton(u"confirm"_s, ButtonVariant::Filled);
    next->setText(ptx(u"peppol.delete_continue"_s));
    paintRed(next);
    // Reason and free text are judged together by acceptDeletion(). An empty result shows the
    // message and keeps the dialog open; otherwise the dialog ends with a boolean, after the
    // result has been stored.
    QObject::connect(next, &QPushButton::clicked, dialog, [=] {
        *accepted = acceptDeletion(*reason, custom->toPlainText());
        if (!*accepted) {
            error->setText(ptx(u"peppol.reason_required"_s));
            error->show();
            return;
        }
        dialog->finish(true);
    });
    dialog->addAction(next);
    return dialog;
}

} // namespace

// Returns the reason the user settled on, or an empty optional when there is no navigator or the
// dialog ends without confirmation. The caller has to act on it.
QCoro::Task<std::optional<PeppolDeleteInput>> showPeppolDeleteDialog(QWidget* context, QString participantId)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    auto accepted = std::make_shared<std::optional<PeppolDeleteInput>>();
    AlertDialog* dialog = deleteDialog(participantId, accepted);
    DialogOptions options;
    options.name = u"peppolDeleteDialog"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // The same test as for registration: a boolean can come from the continue button alone, and
    // accepted has been filled by then.
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return std::optional<PeppolDeleteInput>(*accepted);
}

namespace {

// Opens at once and fills itself: the dialog is returned while its query is still running, and the
// list is built when the types arrive. The client is kept as a pointer by the query, so it has to
// outlive the dialog; token and supported ids are copied.
AlertDialog* catalogueDialog(ApiClient& api, const DossierToken& token, const QStringList& supportedIds)
{
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"peppolCatalogueDialog"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setIcon(peppolIcon(22, peppolRegisteredColour()));
    dialog->setTitle(ptx(u"peppol.catalogue_title"_s));
    ApiClient* client = &api;
    // The dialog owns its query: each opening loads the catalogue afresh.
    auto* query = new LiveQuery<std::vector<PeppolDocumentType>>(
        [client, token] { return client->peppol().peppolDocumentTypes(token); }, {}, dialog);
    // Takes the query, a function that turns loaded types into a page, and a function that runs
    // the query again. The page function may run more than once, so it makes all its widgets and
    // its cursor afresh.
    auto* results = new LiveResults<std::vector<PeppolDocumentType>>(
        query,
        [supportedIds](const std::vector<PeppolDocumentType>& types) -> QWidget* {
            auto* page = new QWidget;
            auto* layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* count = peppolMuted(ptx(u"peppol.catalogue_hint"_s) + u' '
                                      + ptx(u"peppol.catalogue_count"_s,
                                            {{u"supported"_s, QString::number(countSupported(types, supportedIds))},
                                             {u"total"_s, QString::number(types.size())}}));
            count->setObjectName(u"peppolCatalogueCount"_s);
            // The hint and the count run over two lines rather than past the card's edge.
            count->setWordWrap(true);
            qCDebug(lcUi).noquote() << "peppol catalogue shown" << types.size() << "supported"
                                    << countSupported(types, supportedIds);
            layout->addWidget(count);
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto* list = new QWidget;
            auto* rows = new QVBoxLayout(list);
            rows->setSpacing(6);
            // The network's catalogue is the service's list: its rows come fifty at a time, each
            // group's heading with its first row.
            struct Shown {
                // The cursor for the portions: group and type point at the next row to make, and
                // made counts the rows so far. The field left is set to the full number of types
                // and stays at that; what remains is left minus made.
                std::vector<PeppolDocumentGroup> groups;
                std::size_t group = 0;
                std::size_t type = 0;
                int left = 0;
                ListPaging paging;
                int made = 0;
            };
            // Shared so that the first fill and the later clicks move one and the same cursor. The
            // lambdas are copied, and a cursor held by value would be copied along with them.
            auto shown = std::make_shared<Shown>();
            shown->groups = groupPeppolDocuments(types);
            shown->left = int(types.size());
            QPushButton* more = makeShowMoreButton(u"peppolCatalogueMore"_s, list);
            const auto addRow = [rows, supportedIds](const PeppolDocumentType& type) {
                const bool supported = supportedIds.contains(type.id);
                auto* row = new QWidget;
                row->setObjectName(u"peppolCatalogueRow"_s);
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 2, 0, 2);
                h->addWidget(iconLabel(supported ? u"check_circle" : u"radio_button_unchecked",
                                       supported ? toneColour(Tone::green) : Palette::current().borderStrong(), 18),
                             0, Qt::AlignTop);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(2);
                auto* nameRow = new QHBoxLayout;
                nameRow->addWidget(weightedLabel(styledLabel(type.name, TextStyle::bodyMedium), QFont::DemiBold));
                if (supported)
                    nameRow->addWidget(new StatusBadge(ptx(u"peppol.catalogue_supported"_s), toneColour(Tone::green)));
                nameRow->addStretch(1);
                texts->addLayout(nameRow);
                if (type.description && !type.description->isEmpty())
                    texts->addWidget(peppolMuted(*type.description));
                auto* id = new ElidedLabel(peppolDocumentShortLabel(type.id));
                QFont f = TextStyles::font(TextStyle::amount);
                f.setPixelSize(11);
                id->setFont(f);
                setTextColour(id, vatMutedInk());
                texts->addWidget(id);
                h->addLayout(texts, 1);
                h->addWidget(new PeppolCopyButton(type.id), 0, Qt::AlignTop);
                const QString full = type.id;
                new DelayedTip(row, kRowTipDelay, [full] { return full; });
                // The button and the stretch are the last two items, so count() - 2 is the place
                // just above them. With those two alone it is 0, and after one insertion it is 1,
                // which keeps the rows in order.
                rows->insertWidget(rows->count() - 2, row); // above the button and the stretch
            };
            const auto fill = [shown, rows, more, addRow] {
                // The limit counts document rows and not headings, so a portion with several
                // groups is a little longer on screen.
                const int upTo = shown->paging.shown(shown->left);
                // The second condition ends the loop when the groups run out, even if the limit
                // has not been reached.
                while (shown->made < upTo && shown->group < shown->groups.size()) {
                    const PeppolDocumentGroup& group = shown->groups[shown->group];
                    // A heading is due just at the first type of a group. With groups of 30 and 40
                    // and a limit of 50, the first portion stops at type 20 of the second group,
                    // and the next one goes on there without repeating the heading.
                    if (shown->type == 0) {
                        auto* heading = weightedLabel(
                            styledLabel(group.family.isEmpty() ? ptx(u"peppol.family_other"_s) : group.family,
                                        TextStyle::labelLarge),
                            QFont::Bold);
                        heading->setObjectName(u"peppolCatalogueGroup"_s);
                        rows->insertWidget(rows->count() - 2, heading);
                    }
                    addRow(group.types[shown->type]);
                    ++shown->made;
                    // After the last type the cursor moves to the start of the next group, and
                    // that reset to 0 is what brings up its heading.
                    if (++shown->type == group.types.size()) {
                        shown->type = 0;
                        ++shown->group;
                    }
                }
                // Rows shown by "more" are made after the button: Tab reaches them above it.
                stackAsLaidOut(rows);
                showRowsLeft(more, shown->left - shown->made);
            };
            // Button and stretch must be in the layout before the first fill(), since the insert
            // position is counted back from them.
            rows->addWidget(more, 0, Qt::AlignLeft);
            rows->addStretch(1);
            // Tied to the list, so the connection ends with it. The raw layout and button pointers
            // inside fill are not used after the widgets are gone.
            QObject::connect(more, &QPushButton::clicked, list, [shown, fill] {
                shown->paging.more();
                fill();
            });
            fill();
            scroll->setWidget(list);
            layout->addWidget(scroll, 1);
            return page;
        },
        [query] { query->run(); });
    // As wide as the card allows (a fixed width ran past its edge), and a fixed height for the list.
    results->setFixedHeight(480);
    dialog->setContent(results);
    dialog->addAnswer(ptx(u"common.close"_s), u"close"_s, true, true);
    // Started after the results widget is in place, so the answer meets a widget that is ready to
    // show it.
    query->run();
    return dialog;
}

} // namespace

// Browsing changes nothing, so the coroutine just waits for the dialog to close and ignores its
// answer. Without a navigator it returns before a dialog or a query is made.
QCoro::Task<void> showPeppolCatalogue(QWidget* context, ApiClient& api, DossierToken token, QStringList supportedIds)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    AlertDialog* dialog = catalogueDialog(api, token, supportedIds);
    DialogOptions options;
    options.name = u"peppolCatalogueDialog"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace kv
