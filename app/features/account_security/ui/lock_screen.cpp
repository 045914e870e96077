/*
 * Covers the window with a PIN field and lets the user through by calling the unlock callback it
 * was given. Two ways lead there: submit() has check() ask AppLock about the PIN, and
 * tryOwnerCheck() has askOwner() ask the system. m_busy and a valid m_blockedUntil each stop a PIN
 * from being sent, and applyState() must follow a change of either to bring the controls in line.
 * A wait is begun by holdUntil() and ended by countDown(). The second screen here, for a lock
 * whose state cannot be read, only passes retry and sign-out to its callbacks.
 */
#include "features/account_security/ui/lock_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "kit/controls/beta_badge.h"
#include "kit/controls/buttons.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/icons/wordmark.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/follow_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kColumnWidth = 320;
constexpr int kTileSize = 72;
constexpr int kTileRadius = 20;
constexpr int kTileIcon = 36;
constexpr int kWordmarkSize = 22;
constexpr int kPinFontSize = 22;
constexpr int kPinSpacing = 10;
constexpr int kFieldRadius = 12;
// The validator's pattern in the LockScreen constructor repeats this length, so the two have to
// change together.
constexpr int kMaxPinLength = 8;

// The lock icon on its rounded tile in the accent's soft colour.
class LockTile : public QWidget {
public:
    explicit LockTile(QStringView icon, QWidget* parent = nullptr) : QWidget(parent), m_icon(icon.toString())
    {
        setFixedSize(kTileSize, kTileSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colours are looked up at each paint, so a repaint is enough to follow a change of
        // theme.
        const Palette& palette = Palette::current();
        QPainterPath path;
        path.addRoundedRect(rect(), kTileRadius, kTileRadius);
        p.fillPath(path, roleColour(palette, PaletteRole::accentSoft));
        // Centres the icon: (72 - 36) / 2 leaves 18 pixels on each side.
        const QRectF box((width() - kTileIcon) / 2.0, (height() - kTileIcon) / 2.0, kTileIcon, kTileIcon);
        drawIcon(p, box, m_icon, PaletteRole::accent);
    }

private:
    QString m_icon;
};

// Gives `screen` a column of fixed width, held in the middle by equal stretches on all four sides,
// and returns its layout for the caller to fill from the top. The holder gets its parent only when
// the outer layout takes in the row.
QVBoxLayout* centredColumn(QWidget* screen)
{
    auto* outer = new QVBoxLayout(screen);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* holder = new QWidget;
    holder->setFixedWidth(kColumnWidth);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());
    row->addWidget(holder);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return column;
}

void addHeading(QVBoxLayout* column, const QString& subtitleKey)
{
    column->addWidget(new LockTile(u"lock"), 0, Qt::AlignHCenter);
    auto* brand = new QHBoxLayout;
    brand->addStretch(1);
    brand->addWidget(new Wordmark(kWordmarkSize));
    brand->addWidget(new BetaBadge);
    brand->addStretch(1);
    column->addLayout(brand);
    auto* subtitle = styledLabel(Strings::of(subtitleKey), TextStyle::bodyMedium);
    subtitle->setObjectName(u"lockSubtitle"_s);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    setTextRole(subtitle, PaletteRole::inkMuted);
    column->addWidget(subtitle);
}

} // namespace

LockScreen::LockScreen(AppLock lock, std::function<void()> unlock, TickerFactory tickers, QWidget* parent)
    : QWidget(parent), m_lock(std::move(lock)), m_onUnlock(std::move(unlock)), m_tickers(std::move(tickers))
{
    setObjectName(u"lockScreen"_s);
    QVBoxLayout* column = centredColumn(this);
    addHeading(column, u"lock.subtitle"_s);

    m_field = new QLineEdit;
    m_field->setObjectName(u"lockPin"_s);
    m_field->setAlignment(Qt::AlignHCenter);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMaxLength(kMaxPinLength);
    // Digits of the ASCII row only: the PIN is stored and compared as those.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,8}"_s), m_field));
    m_field->setPlaceholderText(Strings::of(u"lock.pin_hint"_s));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    QFont pinFont = m_field->font();
    pinFont.setPixelSize(kPinFontSize);
    pinFont.setLetterSpacing(QFont::AbsoluteSpacing, kPinSpacing);
    m_field->setFont(pinFont);
    // The border's colour is written into the style sheet as text, so the sheet has to be built
    // again when the theme changes.
    followTheme(m_field, [field = m_field] {
        applyStyle(field, {StyleRule(u"QLineEdit"_s)
                               .radius(kFieldRadius)
                               .set(u"lineedit-password-character", u"8226"_s)
                               .set(u"border", u"1px solid " + StyleRule::sheetColour(Palette::current().border()))
                               .padding(Spacing::tight * 2)});
    });
    connect(m_field, &QLineEdit::returnPressed, this, &LockScreen::submit);
    column->addWidget(m_field);

    m_error = styledLabel(QString(), TextStyle::bodySmall);
    m_error->setObjectName(u"lockError"_s);
    m_error->setAlignment(Qt::AlignHCenter);
    m_error->setWordWrap(true);
    setTextRole(m_error, PaletteRole::error);
    m_error->hide();
    column->addWidget(m_error);

    m_unlock = makeButton(u"lockUnlock"_s, ButtonVariant::Filled);
    m_unlock->setText(Strings::of(u"lock.unlock"_s));
    connect(m_unlock, &QPushButton::clicked, this, &LockScreen::submit);
    column->addWidget(m_unlock);

    // The system's authentication of the owner (polkit): its own words, no fingerprint.
    m_owner = makeButton(u"lockOwner"_s, ButtonVariant::Text);
    m_owner->setText(Strings::of(u"lock.use_biometrics"_s));
    m_owner->setIcon(makeIcon(u"verified_user", PaletteRole::accent));
    connect(m_owner, &QPushButton::clicked, this, &LockScreen::tryOwnerCheck);
    // Hidden until open() has learnt that the user wants this way and that the system offers it.
    m_owner->hide();
    column->addWidget(m_owner);

    // Whoever gives the focus to the screen gives it to the PIN field.
    setFocusProxy(m_field);
    m_field->setFocus(Qt::OtherFocusReason);
    qCDebug(lcUi).noquote() << u"lock screen shown"_s;
    // Comes last, because open() works on the field, the error line and both buttons.
    launch(open(), u"lock screen"_s);
}

LockScreen::~LockScreen() = default;

// isVisible() also needs the screen itself to be on show, so the text is empty while the screen or
// its window is hidden, even with an error set.
QString LockScreen::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

// Fills the whole area with an opaque colour; without it, what lies behind the screen would show
// around the column.
void LockScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::current().surface());
}

// Takes up a wait still running first, then looks at the owner's authentication: the user's
// setting before the system's ability, so a user who has it off causes no further query. The
// screen may be deleted during any of these waits, hence the check of `self` after each one.
QCoro::Task<void> LockScreen::open()
{
    QPointer<LockScreen> self(this);
    // A wait begun before a restart or a relock still holds.
    const std::optional<QDateTime> until = co_await m_lock.blockedUntil();
    if (!self)
        co_return;
    if (until)
        holdUntil(*until);
    const bool wanted = co_await m_lock.biometricsEnabled();
    if (!self || !wanted)
        co_return;
    const bool available = co_await m_lock.biometricsAvailable();
    if (!self || !available)
        co_return;
    m_owner->show();
    // Asked at once, once per screen: each relock makes a new screen and asks again.
    tryOwnerCheck();
}

void LockScreen::tryOwnerCheck()
{
    if (m_busy)
        return;
    launch(askOwner(), u"lock screen owner check"_s);
}

// m_ownerAsked lets one system dialog run at a time. It is kept apart from m_busy so that the PIN
// can still be typed and sent while that dialog is open.
QCoro::Task<void> LockScreen::askOwner()
{
    if (m_ownerAsked)
        co_return;
    m_ownerAsked = true;
    QPointer<LockScreen> self(this);
    const bool done = co_await m_lock.authenticateBiometric(Strings::of(u"lock.bio_reason"_s));
    if (!self)
        co_return;
    m_ownerAsked = false;
    // A refusal or a cancel says nothing: the PIN stays ready.
    if (done && m_onUnlock) {
        // Closes the PIN way before the callback runs, so no check starts while the gate is taking
        // the screen away.
        m_busy = true;
        applyState();
        m_onUnlock();
    }
}

void LockScreen::submit()
{
    // Enter in the field comes here as well as the button, so disabling the button alone would not
    // hold back a second check.
    if (m_busy || m_blockedUntil.isValid())
        return;
    const QString pin = m_field->text().trimmed();
    if (pin.isEmpty())
        return;
    m_busy = true;
    m_error->hide();
    applyState();
    launch(check(pin), u"lock screen PIN"_s);
}

// The PIN is taken by value: submit() returns while the check is still running, and the coroutine
// needs its own copy.
QCoro::Task<void> LockScreen::check(QString pin)
{
    QPointer<LockScreen> self(this);
    PinAttempt attempt;
    try {
        attempt = co_await m_lock.verifyPin(pin);
    } catch (const std::exception&) {
        // A throw becomes a fresh attempt, so it passes through the same steps below and m_busy is
        // released.
        attempt = PinAttempt{};
    }
    if (!self)
        co_return;
    if (attempt.outcome == PinAttempt::Outcome::right) {
        qCDebug(lcUi).noquote() << u"lock screen unlocked"_s;
        // Stays busy: the gate takes this screen away.
        if (m_onUnlock)
            m_onUnlock();
        co_return;
    }
    m_busy = false;
    switch (attempt.outcome) {
    case PinAttempt::Outcome::wrong:
        qCDebug(lcUi).noquote() << u"lock screen wrong pin %1"_s.arg(attempt.failures);
        m_field->clear();
        showError(Strings::of(u"lock.wrong_pin"_s));
        // The wait's countdown replaces the wrong-PIN text just set, so that text stays only when
        // no wait follows.
        if (attempt.blockedUntil)
            holdUntil(*attempt.blockedUntil);
        break;
    case PinAttempt::Outcome::blocked:
        m_field->clear();
        // Without a time the wait ends as it begins: countDown() finds 0 seconds left and opens
        // the field again.
        holdUntil(attempt.blockedUntil.value_or(m_lock.now()));
        break;
    default:
        // The keychain did not answer: no wrong PIN, the text stays for another try.
        showError(Strings::of(u"lock.store_unavailable"_s));
        break;
    }
    applyState();
    // Does nothing while a wait has the field disabled; countDown() gives the focus back when the
    // wait ends.
    m_field->setFocus(Qt::OtherFocusReason);
}

void LockScreen::showError(const QString& text)
{
    m_error->setText(text);
    m_error->show();
}

void LockScreen::holdUntil(const QDateTime& until)
{
    m_blockedUntil = until;
    qCDebug(lcUi).noquote() << u"lock screen waiting %1"_s.arg((m_lock.now().msecsTo(until) + 999) / 1000);
    // One ticker serves all waits of this screen, so `tick` is connected once and a later wait
    // only starts it again.
    if (!m_ticker) {
        m_ticker = m_tickers();
        connect(m_ticker.get(), &Ticker::tick, this, &LockScreen::countDown);
    }
    m_ticker->start(std::chrono::seconds(1));
    // Called at once, so the controls close and the seconds appear without waiting for the first
    // tick.
    countDown();
}

void LockScreen::countDown()
{
    if (!m_blockedUntil.isValid())
        return;
    // Counted from the clock each time, so a late tick does not lengthen the wait. Rounded up, so
    // the field stays closed through the last part of a second: 29001 ms shows 30, 1 ms shows 1,
    // and 0 ends the wait.
    const qint64 left = (m_lock.now().msecsTo(m_blockedUntil) + 999) / 1000;
    if (left <= 0) {
        // Cleared before applyState(), which would otherwise keep the field disabled, and the
        // focus comes after it, since a disabled field cannot take it.
        m_blockedUntil = QDateTime();
        if (m_ticker)
            m_ticker->stop();
        m_error->hide();
        applyState();
        m_field->setFocus(Qt::OtherFocusReason);
        return;
    }
    showError(Strings::of(u"lock.too_many"_s, {{u"seconds"_s, QString::number(left)}}));
    applyState();
}

void LockScreen::applyState()
{
    const bool waiting = m_blockedUntil.isValid();
    m_unlock->setEnabled(!m_busy && !waiting);
    m_field->setEnabled(!waiting);
    // Read-only rather than disabled during a check, so the field keeps the focus.
    m_field->setReadOnly(m_busy);
}

LockUnavailableScreen::LockUnavailableScreen(std::function<void()> retry, std::function<void()> signOut,
                                             QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"lockUnavailable"_s);
    QVBoxLayout* column = centredColumn(this);
    addHeading(column, u"lock.store_unavailable"_s);
    auto* again = makeButton(u"lockRetry"_s, ButtonVariant::Filled);
    // The focus given to this screen lands on the retry button, not on signing out.
    setFocusProxy(again);
    again->setText(Strings::of(u"common.retry"_s));
    connect(again, &QPushButton::clicked, this, [retry] {
        if (retry)
            retry();
    });
    column->addWidget(again);
    auto* leave = makeButton(u"lockSignOut"_s, ButtonVariant::Text);
    leave->setText(Strings::of(u"lock.sign_out"_s));
    connect(leave, &QPushButton::clicked, this, [signOut] {
        if (signOut)
            signOut();
    });
    column->addWidget(leave);
}

void LockUnavailableScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::current().surface());
}

} // namespace kv
