/*
 * Builds the whole page once in the constructor and afterwards refills it from the state that
 * ApproveLogin holds. The first show event launches start(), and the changed signal then runs
 * refresh(), which picks the loading view or the challenge view and, in the latter, the pending
 * block or the result block. The detail rows and the number chips are rebuilt when their data
 * differ from the copies kept in the screen. applyTexts() serves language and theme changes: it
 * drops the copy of the rows and ends in refresh(), so it also does the first fill. Approving goes
 * straight to ApproveLogin, while denying first waits for a dialog.
 */
#include "features/signin/ui/approve_login_screen.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kRowIcon = 18;
constexpr int kFlagWidth = 20;
constexpr int kPlaceFlagWidth = 36;
constexpr int kPlaceGlyph = 34;
constexpr int kPlaceRadius = 12;
constexpr int kChipTextSize = 22;
constexpr int kChipHeight = 52;
constexpr int kChipGap = 10;
constexpr int kButtonIcon = 18;
constexpr int kBackIcon = 22;
constexpr int kBlockGap = 16;

// Where the attempt comes from, in a framed box: the country's flag (or a globe), the place
// and the coordinates the service located. It stands where a map of the place will go.
class PlaceBox : public QWidget {
public:
    explicit PlaceBox(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(u"placeBox"_s);
        setFixedHeight(ApproveLoginScreen::kPlaceHeight);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
        column->setSpacing(8);
        // This stretch and the one at the end of the column share the spare height, which keeps
        // the content in the middle of the fixed-height box.
        column->addStretch(1);
        m_markRow = new QHBoxLayout;
        m_markRow->setContentsMargins(0, 0, 0, 0);
        m_globe = new IconMark(icon::language, PaletteRole::inkMuted, kPlaceGlyph);
        // The globe sits at index 1, between two stretches. set() relies on that order when it
        // inserts the flag at index 1.
        m_markRow->addStretch(1);
        m_markRow->addWidget(m_globe);
        m_markRow->addStretch(1);
        column->addLayout(m_markRow);
        m_place = new QLabel;
        m_place->setObjectName(u"placeText"_s);
        // The place name comes from the service, so QLabel must not interpret it as markup.
        m_place->setTextFormat(Qt::PlainText);
        m_place->setAlignment(Qt::AlignHCenter);
        m_place->setWordWrap(true);
        m_place->setFont(TextStyles::titleSmall());
        column->addWidget(m_place);
        m_coordinates = messageLabel(u"coordinates"_s, TextTone::muted);
        m_coordinates->setAlignment(Qt::AlignHCenter);
        m_coordinates->setFont(TextStyles::bodySmall());
        column->addWidget(m_coordinates);
        column->addStretch(1);
        // paintEvent() reads the palette on every paint, so a theme change needs no more than a
        // repaint. qOverload<>() picks the update() without arguments.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    }

    void set(const QString& countryCode, const QString& place, std::optional<GeoPoint> position)
    {
        // A code that is not exactly two characters long counts as no country: "FR" gets a flag,
        // while "FRA" or an empty code leaves the globe.
        const QString code = countryCode.size() == 2 ? countryCode : QString();
        // The mark changes only with the code. m_code starts empty and the globe starts shown, so
        // a first call without a country has nothing to do here.
        if (code != m_code) {
            m_code = code;
            // The QPointer turns null when the flag is deleted. Going from "FR" to no country and
            // then to "DE" therefore deletes the first flag once, and the second delete acts on
            // null.
            delete m_flag;
            if (!code.isEmpty()) {
                m_flag = new CountryFlag(code, kPlaceFlagWidth, 3);
                m_flag->setObjectName(u"placeFlag"_s);
                // Goes after the leading stretch and before the globe, which is hidden on the next
                // step and then takes no room, so the flag ends up centred.
                m_markRow->insertWidget(1, m_flag);
            }
            m_globe->setVisible(code.isEmpty());
        }
        m_place->setText(place);
        // Four decimals, for example 48.85661 and 2.35222 become "48.8566, 2.3522". A plain %1
        // formats in the C locale, so the decimal sign is a point in every app language. Without a
        // position the text is empty.
        showMessage(m_coordinates,
                    position ? u"%1, %2"_s.arg(position->lat, 0, 'f', 4).arg(position->lng, 0, 'f', 4) : QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = Palette::current();
        p.setPen(QPen(pal.border(), 1));
        p.setBrush(pal.surfaceAlt());
        // A pen one unit wide is centred on its path. The half-unit inset keeps the border inside
        // the widget: at a width of 300 the path runs from 0.5 to 299.5 and the stroke covers 0 to
        // 300.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPlaceRadius, kPlaceRadius);
    }

private:
    QHBoxLayout* m_markRow = nullptr;
    IconMark* m_globe = nullptr;
    QPointer<CountryFlag> m_flag;
    // The code the mark now stands for, after the length check; empty while the globe is shown.
    QString m_code;
    QLabel* m_place = nullptr;
    QLabel* m_coordinates = nullptr;
};

} // namespace

ApproveLoginScreen::ApproveLoginScreen(ApiClient& api, QString token, std::optional<Json> challenge, Options options,
                                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"approveLoginScreen"_s);
    // A child of the screen, so it is destroyed with it. The token, the challenge and the tickers
    // are moved away here and must not be read further down.
    m_approval = new ApproveLogin(api, std::move(token), std::move(challenge), options.ownerCheck,
                                  std::move(options.tickers), this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // ---- app bar ----
    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(Spacing::gap(), 0, Spacing::page(), 0);
    barRow->setSpacing(8);
    m_back = new QToolButton;
    m_back->setObjectName(u"back"_s);
    m_back->setIconSize(QSize(kBackIcon, kBackIcon));
    connect(m_back, &QToolButton::clicked, this, &ApproveLoginScreen::close);
    barRow->addWidget(m_back);
    m_title = new QLabel;
    m_title->setObjectName(u"title"_s);
    m_title->setFont(TextStyles::titleLarge());
    barRow->addWidget(m_title, 1);
    outer->addWidget(new AppBar(bar));

    // ---- content: centred, at most 560 wide, scrolling ----
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page follow the width of the viewport, which the centring below depends on.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    auto* column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    row->addStretch(1);
    // The large factor gives the column nearly all the width until it reaches kMaxWidth; beyond
    // that the two side stretches share the rest equally. With 510 to share out, the column gets
    // about 500 and each side about 5.
    row->addWidget(column, 100);
    row->addStretch(1);
    m_views = new QStackedLayout(column);

    // Nothing shown yet: a spinner, or the load failure.
    m_loading = new QWidget;
    auto* loading = new QVBoxLayout(m_loading);
    loading->addStretch(1);
    m_spinner = new Spinner;
    loading->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_loadError = messageLabel(u"loadError"_s, TextTone::error);
    m_loadError->setAlignment(Qt::AlignHCenter);
    loading->addWidget(m_loadError);
    // Twice the stretch of the top, so the spinner or the error stands about a third of the way
    // down the free height.
    loading->addStretch(2);
    m_views->addWidget(m_loading);

    // A challenge shown.
    m_shown = new QWidget;
    auto* shown = new QVBoxLayout(m_shown);
    shown->setContentsMargins(0, 0, 0, 0);
    shown->setSpacing(kBlockGap);
    m_headline = new QLabel;
    m_headline->setObjectName(u"headline"_s);
    m_headline->setFont(TextStyles::headlineSmall());
    m_headline->setWordWrap(true);
    shown->addWidget(m_headline);
    m_place = new PlaceBox;
    shown->addWidget(m_place);
    m_detailsCard = new FormCard;
    m_detailsCard->setObjectName(u"details"_s);
    m_detailRows = new QVBoxLayout(m_detailsCard);
    m_detailRows->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());
    m_detailRows->setSpacing(10);
    shown->addWidget(m_detailsCard);

    // This block and m_result share the column below the details; refresh() shows one and hides
    // the other.
    m_pending = new QWidget;
    auto* pending = new QVBoxLayout(m_pending);
    pending->setContentsMargins(0, 0, 0, 0);
    pending->setSpacing(12);
    m_pick = new QLabel;
    m_pick->setObjectName(u"pick"_s);
    m_pick->setFont(TextStyles::titleSmall());
    m_pick->setWordWrap(true);
    pending->addWidget(m_pick);
    m_expires = messageLabel(u"expires"_s, TextTone::muted);
    pending->addWidget(m_expires);
    // Stays empty here; rebuildChoices() fills it once a pending challenge is known.
    m_chipRow = new QHBoxLayout;
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(kChipGap);
    pending->addLayout(m_chipRow);
    m_error = messageLabel(u"error"_s, TextTone::error);
    pending->addWidget(m_error);
    m_approve = new QPushButton;
    m_approve->setObjectName(u"approve"_s);
    setButtonVariant(m_approve, ButtonVariant::Filled);
    m_approve->setIconSize(QSize(kButtonIcon, kButtonIcon));
    connect(m_approve, &QPushButton::clicked, this, [this] { launch(m_approval->approve(), u"approve sign-in"_s); });
    pending->addWidget(m_approve);
    m_deny = new QPushButton;
    m_deny->setObjectName(u"deny"_s);
    m_deny->setIconSize(QSize(kButtonIcon, kButtonIcon));
    // Runs the screen's own deny(), which asks for confirmation, and not the one of ApproveLogin
    // directly as the approve button does.
    connect(m_deny, &QPushButton::clicked, this, [this] { launch(deny(), u"deny sign-in"_s); });
    pending->addWidget(m_deny);
    shown->addWidget(m_pending);

    m_result = new QWidget;
    auto* result = new QVBoxLayout(m_result);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(8);
    m_resultTitle = messageLabel(u"resultTitle"_s, TextTone::ink);
    m_resultTitle->setFont(TextStyles::titleMedium());
    result->addWidget(m_resultTitle);
    m_resultHelp = messageLabel(u"resultHelp"_s, TextTone::muted);
    m_resultHelp->setFont(TextStyles::bodySmall());
    result->addWidget(m_resultHelp);
    result->addSpacing(8);
    m_close = new QPushButton;
    m_close->setObjectName(u"close"_s);
    connect(m_close, &QPushButton::clicked, this, &ApproveLoginScreen::close);
    result->addWidget(m_close, 0, Qt::AlignLeft);
    shown->addWidget(m_result);
    shown->addStretch(1);
    m_views->addWidget(m_shown);

    // Connected after all the widgets exist, because refresh() and applyTexts() use them without
    // null checks.
    connect(m_approval, &ApproveLogin::changed, this, &ApproveLoginScreen::refresh);
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &ApproveLoginScreen::applyTexts);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &ApproveLoginScreen::applyTexts);
    applyTexts();
}

void ApproveLoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The challenge is asked of the service once the screen is on show.
    if (!m_started) {
        // A widget can get several show events, for example when it is hidden and shown again. The
        // flag is set before the launch so that a later one does not start the approval twice.
        m_started = true;
        launch(m_approval->start(), u"approval screen"_s);
    }
}

void ApproveLoginScreen::applyTexts()
{
    m_back->setIcon(makeIcon(icon::arrowBack, PaletteRole::ink));
    m_back->setToolTip(Strings::of(u"da.ended.back"_s));
    m_title->setText(Strings::of(u"da.approve.title"_s));
    m_headline->setText(Strings::of(u"da.approve.headline"_s));
    m_pick->setText(Strings::of(u"da.approve.pick"_s));
    m_approve->setText(Strings::of(u"da.approve.approve"_s));
    m_approve->setIcon(makeIcon(icon::check, PaletteRole::onAccent));
    m_deny->setText(Strings::of(u"da.approve.deny"_s));
    m_deny->setIcon(makeIcon(icon::gppBad, PaletteRole::ink));
    m_close->setText(Strings::of(u"common.close"_s));
    // The row labels follow the language: build the rows again.
    m_shownDetails.clear();
    // Emptying the copies makes rebuildDetails() go past its early return. The chips need no such
    // reset, since their numbers are not translated.
    m_shownCountry.clear();
    refresh();
}

void ApproveLoginScreen::rebuildDetails()
{
    const QList<ApproveLogin::Detail> rows = m_approval->details();
    const QString country = m_approval->countryCode();
    // Unchanged rows are kept, so a refresh does not destroy a value in which the user is
    // selecting text. An empty copy does not count as a match: it means the first fill, a reset by
    // applyTexts(), or a challenge without rows, and the place box must still be set then.
    if (!m_shownDetails.isEmpty() && rows == m_shownDetails && country == m_shownCountry)
        return;
    m_shownDetails = rows;
    m_shownCountry = country;
    clearLayout(m_detailRows);
    // Built once and keyed like the details. A key without an entry yields an empty icon name, so
    // a new kind of detail needs an entry here as well as a label text.
    static const QHash<QString, QStringView> icons{{u"place"_s, icon::place}, {u"ip"_s, icon::lan},
                                                   {u"isp"_s, icon::wifi},    {u"device"_s, icon::desktopWindows},
                                                   {u"browser"_s, icon::web}, {u"time"_s, icon::schedule}};
    for (const ApproveLogin::Detail& d : rows) {
        auto* line = new QWidget;
        line->setObjectName(u"row_"_s + d.key);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        h->addWidget(new IconMark(icons.value(d.key), PaletteRole::inkMuted, kRowIcon), 0, Qt::AlignVCenter);
        auto* label = messageLabel(u"label"_s, TextTone::muted);
        label->setWordWrap(false);
        // The text key is put together from the detail's key: "ip" looks up "da.field.ip".
        showMessage(label, Strings::of(u"da.field."_s + d.key));
        h->addWidget(label, 0, Qt::AlignVCenter);
        h->addStretch(1);
        // The same two-character rule as in PlaceBox, so the row and the box agree on whether
        // there is a flag.
        if (d.key == u"place"_s && country.size() == 2) {
            auto* flag = new CountryFlag(country, kFlagWidth, 2);
            flag->setObjectName(u"flag"_s);
            h->addWidget(flag, 0, Qt::AlignVCenter);
        }
        // Device labels, browsers, providers and places come from the service: plain text.
        // A value too long for the row is cut at the edge; its tooltip holds all of it.
        auto* value = new QLabel(d.value);
        value->setObjectName(u"value"_s);
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Overrides the minimum a one-line label takes from its text. Without it a long value
        // would widen the row, and the page with it, where it should be cut.
        value->setMinimumWidth(1);
        // The plain text format of the label does not extend to its tooltip, where Qt detects rich
        // text by itself, so angle brackets in the value are escaped.
        value->setToolTip(d.value.toHtmlEscaped());
        h->addWidget(value, 0);
        m_detailRows->addWidget(line);
    }
    // The member is declared as a plain QWidget because PlaceBox is local to this source. The cast
    // holds because the constructor assigns nothing but a PlaceBox to it.
    static_cast<PlaceBox*>(m_place)->set(
        country, m_approval->place().isEmpty() ? Strings::of(u"da.field.unknown"_s) : m_approval->place(),
        m_approval->position());
}

void ApproveLoginScreen::rebuildChoices()
{
    const QStringList choices = m_approval->choices();
    // Keeping the chips while the choices are the same matters for clicks: a refresh between press
    // and release would destroy the button, and a refresh caused by select() would destroy the
    // chip whose click is still being handled.
    if (choices == m_shownChoices && m_chips.size() == choices.size())
        return;
    m_shownChoices = choices;
    // Deleting a button also takes it out of m_chipRow. The list must be cleared next, as it still
    // holds the dead pointers.
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const QString& choice : choices) {
        auto* chip = new QPushButton(choice);
        chip->setObjectName(u"choice"_s);
        // refresh() reads this property to find the selected chip, so it does not depend on the
        // caption.
        chip->setProperty("choice", choice);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        applyStyle(chip, {StyleRule(u"QPushButton"_s)
                              .minHeight(kChipHeight)
                              .maxHeight(kChipHeight)
                              .fontSize(kChipTextSize)
                              .fontWeight(700)});
        // The choice is captured by value, because the loop reference does not outlive the loop.
        connect(chip, &QPushButton::clicked, this, [this, choice] { m_approval->select(choice); });
        // Equal stretch gives equal widths: three chips in a row 320 wide lose 20 to the two gaps
        // and get 100 each.
        m_chipRow->addWidget(chip, 1);
        m_chips << chip;
    }
}

void ApproveLoginScreen::refresh()
{
    const ApproveLogin& a = *m_approval;
    // Without a challenge the loading view stays up: the spinner turns until there is a load
    // error, which then takes its place.
    if (!a.challenge()) {
        m_views->setCurrentWidget(m_loading);
        m_spinner->setVisible(!a.loadError());
        showMessage(m_loadError, a.loadError().value_or(QString()));
        return;
    }
    m_views->setCurrentWidget(m_shown);
    rebuildDetails();

    const QString status = a.status();
    const bool pending = status == u"pending"_s;
    m_pending->setVisible(pending);
    m_result->setVisible(!pending);
    if (pending) {
        showMessage(m_expires, Strings::of(u"da.wait.expires"_s, {{u"time"_s, a.clockText()}}));
        // Has to come before the loop, which styles the chips that belong to the current choices.
        rebuildChoices();
        for (QPushButton* chip : std::as_const(m_chips)) {
            const bool selected = a.selected() && *a.selected() == chip->property("choice").toString();
            setButtonVariant(chip, selected ? ButtonVariant::Filled : ButtonVariant::Outlined);
            chip->setEnabled(!a.isBusy());
        }
        showMessage(m_error, a.error().value_or(QString()));
        // Approving depends on canApprove(), while denying is open whenever no request is running,
        // with or without a number picked.
        m_approve->setEnabled(a.canApprove());
        m_deny->setEnabled(!a.isBusy());
        return;
    }
    const bool approved = status == u"approved"_s;
    const bool denied = status == u"denied"_s;
    setTextTone(m_resultTitle, approved ? TextTone::success : TextTone::ink);
    // Any status other than pending, approved and denied ends up with the expired text.
    showMessage(m_resultTitle, Strings::of(approved ? u"da.approve.done_approved"_s
                                           : denied ? u"da.approve.done_denied"_s
                                                    : u"da.approve.done_expired"_s));
    showMessage(m_resultHelp, denied ? Strings::of(u"da.approve.denied_help"_s) : QString());
}

QCoro::Task<void> ApproveLoginScreen::deny()
{
    Navigator* nav = Navigator::of(this);
    // Without a navigator there is nowhere to show the question, so nothing is denied. A request
    // already running also ends the call here.
    if (!nav || m_approval->isBusy())
        co_return;
    // The screen may be destroyed while the dialog is open, and the coroutine would then resume
    // with a dangling this.
    QPointer<ApproveLoginScreen> self(this);
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"denyConfirm"_s);
    dialog->setTone(DialogTone::danger);
    dialog->setIcon(makeIcon(icon::deleteOutline, DialogIcon::foregroundFor(DialogTone::danger)));
    dialog->setTitle(Strings::of(u"da.approve.deny_title"_s));
    dialog->setContentText(Strings::of(u"da.approve.deny_help"_s));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, QVariant(false));
    dialog->addAnswer(Strings::of(u"da.approve.deny"_s), u"confirm"_s, true, QVariant(true));
    DialogOptions options;
    options.name = u"deny-sign-in"_s;
    const std::optional<QVariant> answer = co_await nav->showDialog(dialog, options);
    // The pointer is tested before any member is used. A dialog closed without an answer gives no
    // value, and the cancel button gives false; both leave the sign-in undecided.
    if (!self || !answer || !answer->toBool())
        co_return;
    co_await m_approval->deny();
}

void ApproveLoginScreen::close()
{
    if (m_closed)
        return;
    Navigator* nav = Navigator::of(this);
    Route* route = nav ? nav->routeOf(this) : nullptr;
    if (!route)
        return;
    // Set once a route is found, so a call made without one does not block a later close, and
    // before route->close(), so a second click or a nested call returns at the top.
    m_closed = true;
    route->close();
}

} // namespace kv
