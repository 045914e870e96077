/*
 * Draws the PIN keypad and the two screens built on it, one that unlocks through MobileLockModel
 * and one that chooses and stores a new PIN. A key press leaves the pad through its Actions
 * callbacks and changes the model or the setup screen's own fields. That change ends in refresh(),
 * which rewrites the texts and hands the pad a digit count, a length and an error flag. The digits
 * themselves stay with the model or the setup screen. Storing a PIN and the model's operations are
 * coroutines run through launch, so their results arrive later through signals or the done
 * callback.
 */
#include "mobile/ui/mobile_lock_screen.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/controls/styled_label.h"
#include "kit/icons/brand_mark.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "theme/follow_theme.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
constexpr int kKey = 76;
constexpr int kDot = 14;
constexpr int kDotGap = 16;
// Height of the band above the keys, which the pad keeps free through its layout margin and paints
// the dots into.
constexpr int kDotsHeight = 40;
constexpr int kMark = 64;

// A round key of the pad: a digit on a disc, or an icon alone.
class PadKey : public QAbstractButton {
public:
    // For an icon key the label is not painted and serves as the accessible name. The object name
    // takes the icon instead, which does not change with the language: "mobilePinKey_7" for a
    // digit, "mobilePinKey_backspace" for the erase key.
    PadKey(QString label, QString icon, QWidget* parent) : QAbstractButton(parent), m_icon(std::move(icon))
    {
        setText(label);
        setAccessibleName(label);
        setFixedSize(kKey, kKey);
        setCursor(Qt::PointingHandCursor);
        setObjectName(u"mobilePinKey_"_s + (m_icon.isEmpty() ? label : m_icon));
        tracePlace(this, u"phone pin key "_s + (m_icon.isEmpty() ? label : m_icon));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = Palette::current();
        // Drawn one pixel inside the widget, so the antialiased outline is not clipped at the
        // edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (m_icon.isEmpty()) {
            painter.setPen(QPen(palette.border(), 1));
            painter.setBrush(isDown() ? palette.surfaceAlt() : palette.surface());
            painter.drawEllipse(box);
            QFont font = this->font();
            font.setPixelSize(26);
            font.setWeight(QFont::DemiBold);
            painter.setFont(font);
            painter.setPen(palette.ink());
            painter.drawText(box, Qt::AlignCenter, text());
        } else {
            const QRectF glyph(box.center().x() - 14, box.center().y() - 14, 28, 28);
            drawIcon(painter, glyph, m_icon, palette.ink());
        }
    }

private:
    QString m_icon;
};

QLabel* centred(const QString& text, int pixels, bool bold, QWidget* parent)
{
    return textLabel(text, {.wrap = true,
                            .weight = bold ? QFont::Bold : QFont::Normal,
                            .pixels = pixels,
                            .align = Qt::AlignCenter,
                            .parent = parent});
}

QWidget* markTile(QWidget* parent)
{
    auto* mark = new BrandMark(kMark, parent);
    mark->setFixedSize(kMark, kMark);
    return mark;
}

} // namespace

// ---- keypad ---------------------------------------------------------------------------------

MobilePinPad::MobilePinPad(Actions actions, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"mobilePinPad"_s);
    auto* column = new QVBoxLayout(this);
    // The dots are not widgets. The top margin of 40 + 12 = 52 pixels holds the keys clear of the
    // band where paintEvent draws them.
    column->setContentsMargins(0, kDotsHeight + 12, 0, 0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(22);
    grid->setVerticalSpacing(14);
    // Digits 1 to 9 fill three rows of three: 5 gives (5 - 1) / 3 = 1 and (5 - 1) % 3 = 1, the
    // centre key. Each handler copies the actions, so it does not depend on the constructor's
    // argument outliving this call.
    for (int n = 1; n <= 9; ++n) {
        auto* key = new PadKey(QString::number(n), {}, this);
        const QChar digit = QChar(u'0' + n);
        connect(key, &QAbstractButton::clicked, this, [actions, digit] { actions.digit(digit); });
        grid->addWidget(key, (n - 1) / 3, (n - 1) % 3);
    }
    // Without a biometric action the cell left of zero stays empty, and zero and erase keep their
    // columns. The digit and erase actions have no such check: the caller must set both.
    if (actions.biometric) {
        auto* key = new PadKey(Strings::of(u"mob.biometric_short"_s), u"fingerprint"_s, this);
        connect(key, &QAbstractButton::clicked, this, [actions] { actions.biometric(); });
        grid->addWidget(key, 3, 0);
    }
    auto* zero = new PadKey(u"0"_s, {}, this);
    connect(zero, &QAbstractButton::clicked, this, [actions] { actions.digit(u'0'); });
    grid->addWidget(zero, 3, 1);
    auto* erase = new PadKey(Strings::of(u"mob.delete_digit"_s), u"backspace"_s, this);
    connect(erase, &QAbstractButton::clicked, this, [actions] { actions.erase(); });
    grid->addWidget(erase, 3, 2);
    column->addLayout(grid);
}

// This overload hides QWidget::show() for callers holding a MobilePinPad pointer; to make the pad
// visible they need setVisible() or the qualified base call.
void MobilePinPad::show(int entered, int length, bool error)
{
    m_entered = entered;
    m_length = length;
    m_error = error;
    update();
}

void MobilePinPad::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = Palette::current();
    // Centres the row by its full width, with one gap fewer than dots: six dots take 6 * 14 + 5 *
    // 16 = 164 pixels, so in a pad 272 wide the first starts at x = 54. Four dots take 104 and
    // start at 84.
    const double total = m_length * kDot + (m_length - 1) * kDotGap;
    double x = (width() - total) / 2.0;
    for (int i = 0; i < m_length; ++i) {
        const bool filled = i < m_entered;
        const QColor outline = m_error ? palette.error() : filled ? palette.accent() : palette.borderStrong();
        painter.setPen(QPen(outline, 2));
        if (filled)
            painter.setBrush(m_error ? palette.error() : palette.accent());
        else
            painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(x, (kDotsHeight - kDot) / 2.0, kDot, kDot));
        x += kDot + kDotGap;
    }
}

// ---- lock screen ----------------------------------------------------------------------------

MobileLockScreen::MobileLockScreen(MobileLockModel::Services services, std::optional<QString> accountName,
                                   std::function<void()> unlock, QWidget* parent)
    : QWidget(parent), m_account(std::move(accountName))
{
    setObjectName(u"mobileLockScreen"_s);
    // A plain child widget paints no background; filling it with the theme's colour keeps what
    // lies beneath from showing through.
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Palette::current().background());
    setPalette(ground);
    // Set before the services are moved into the model, since whatever the caller put there is
    // replaced by the translated reason.
    services.biometricReason = Strings::of(u"lock.bio_reason"_s);
    m_model = std::make_unique<MobileLockModel>(std::move(services));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 48, 24, 32);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(markTile(this), 0, Qt::AlignHCenter);
    auto* title = centred(Strings::of(u"mob.lock_title"_s), 24, true, this);
    title->setObjectName(u"mobileLockTitle"_s);
    setTextRole(title, PaletteRole::ink);
    column->addWidget(title);
    m_line = centred(QString(), 14, false, this);
    m_line->setObjectName(u"mobileLockLine"_s);
    column->addWidget(m_line);
    // The key handlers hold this raw pointer, so the model has to exist before the pad is built
    // and live as long as the pad can be tapped.
    MobileLockModel* model = m_model.get();
    QPointer<MobileLockScreen> self(this);
    MobilePinPad::Actions actions{
        .digit = [model](QChar d) { launch(model->typeDigit(d), u"lock digit"_s); },
        .erase = [model] { launch(model->deleteDigit(), u"lock delete"_s); },
        .biometric = {},
    };
    m_pad = new MobilePinPad(actions, this);
    m_dim = new QGraphicsOpacityEffect(m_pad);
    m_dim->setOpacity(1.0);
    m_pad->setGraphicsEffect(m_dim);
    column->addWidget(m_pad, 0, Qt::AlignHCenter);
    column->addStretch();
    // Both signals are connected before open() is launched below, because a QCoro task runs at
    // once up to its first suspension and could signal before the constructor returns. The line,
    // the pad and its opacity effect must exist by now too, as refresh() uses all three.
    connect(m_model.get(), &MobileLockModel::changed, this, &MobileLockScreen::refresh);
    connect(m_model.get(), &MobileLockModel::unlocked, this, [unlock] {
        qCDebug(lcUi).noquote() << "phone unlocked";
        if (unlock)
            unlock();
    });
    // The timer is only configured here; refresh() starts it when a wait begins and stops it when
    // the wait is over.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, m_model.get(), &MobileLockModel::tick);
    refresh();
    launch(m_model->open(), u"lock screen"_s);
}

void MobileLockScreen::refresh()
{
    const Palette& palette = Palette::current();
    const MobileLockModel& model = *m_model;
    const bool blocked = model.blocked();
    // One line has to say what matters most: a running wait wins over a wrong PIN, and that over
    // whose lock it is. A missing account name and an empty one both give the general subtitle.
    QString text;
    if (blocked)
        text = Strings::of(u"mob.lock_blocked"_s, {{u"s"_s, QString::number(model.secondsLeft())}});
    else if (model.error())
        text = Strings::of(u"lock.wrong_pin"_s);
    else if (!m_account || m_account->isEmpty())
        text = Strings::of(u"mob.lock_subtitle"_s);
    else
        text = Strings::of(u"mob.lock_subtitle_account"_s, {{u"name"_s, *m_account}});
    m_line->setText(text);
    setTextColour(m_line, model.error() || blocked ? palette.error() : palette.inkMuted());
    // Until the model has loaded, its PIN length is not used and six dots stand in.
    m_pad->show(int(model.entered().size()), model.loaded() ? model.pinLength() : 6, model.error());
    // How far the entry has gone, never its digits.
    qCDebug(lcUi).noquote() << "phone lock entered" << model.entered().size() << "failures" << model.failures()
                            << (blocked ? "blocked" : model.error() ? "wrong" : "open");
    // Disabling the pad stops the taps, but the keys paint the same either way, so the opacity
    // effect is what shows the wait.
    m_pad->setEnabled(!blocked);
    m_dim->setOpacity(blocked ? 0.4 : 1.0);
    // Calling start() on a running QTimer begins its interval again, so a refresh during the wait
    // must leave it alone or the next tick would be put off.
    if (blocked && !m_tick.isActive())
        m_tick.start();
    else if (!blocked)
        m_tick.stop();
}

// ---- PIN setup ------------------------------------------------------------------------------

MobilePinSetupScreen::MobilePinSetupScreen(AppLock lock, std::function<void(bool)> done, QWidget* parent)
    : QWidget(parent), m_lock(std::move(lock)), m_done(std::move(done))
{
    setObjectName(u"mobilePinSetup"_s);
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Palette::current().background());
    setPalette(ground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 32);
    column->setSpacing(12);
    auto* title = centred(Strings::of(u"mob.pin_setup_title"_s), 18, true, this);
    setTextRole(title, PaletteRole::ink);
    column->addWidget(title);
    column->addStretch();
    m_heading = centred(QString(), 22, true, this);
    m_heading->setObjectName(u"mobilePinHeading"_s);
    setTextRole(m_heading, PaletteRole::ink);
    column->addWidget(m_heading);
    m_help = centred(QString(), 14, false, this);
    m_help->setObjectName(u"mobilePinHelp"_s);
    column->addWidget(m_help);
    m_lengths = new QWidget(this);
    auto* lengths = new QHBoxLayout(m_lengths);
    lengths->addStretch();
    for (int n : {4, 5, 6}) {
        auto* choice = new QPushButton(Strings::of(u"mob.pin_digits"_s, {{u"n"_s, QString::number(n)}}), m_lengths);
        choice->setObjectName(u"mobilePinLength_"_s + QString::number(n));
        choice->setCheckable(true);
        tracePlace(choice, u"phone pin length "_s + QString::number(n));
        // Changing the length drops the digits typed so far; otherwise five digits followed by a
        // choice of four would leave an entry longer than the PIN.
        connect(choice, &QPushButton::clicked, this, [this, n] {
            m_length = n;
            m_entered.clear();
            refresh();
        });
        lengths->addWidget(choice);
    }
    lengths->addStretch();
    column->addWidget(m_lengths);
    // Erasing with nothing entered is harmless, since chop() on an empty string does nothing.
    m_pad = new MobilePinPad({.digit = [this](QChar d) { typed(d); },
                              .erase =
                                  [this] {
                                      m_entered.chop(1);
                                      refresh();
                                  },
                              .biometric = {}},
                             this);
    column->addWidget(m_pad, 0, Qt::AlignHCenter);
    column->addStretch();
    refresh();
}

// Takes one digit through both passes. With a length of 4, digits one to three only refresh the
// dots. The fourth ends the pass: the first time it leads to the confirmation, the second time to
// the comparison and the storing. A fifth digit, typed during the short pause or while the PIN is
// being stored, is dropped by the size check.
void MobilePinSetupScreen::typed(QChar digit)
{
    if (m_entered.size() >= m_length)
        return;
    m_entered += digit;
    m_mismatch = false;
    refresh();
    if (m_entered.size() < m_length)
        return;
    // The timer has this screen as its context object, so closing the screen during the pause
    // cancels the step.
    if (!m_confirming) {
        QPointer<MobilePinSetupScreen> self(this);
        // A moment for the last dot to show before the confirmation step.
        QTimer::singleShot(150, this, [this] {
            m_first = m_entered;
            m_entered.clear();
            m_confirming = true;
            refresh();
        });
        return;
    }
    // A mismatch starts over from the first pass, since it is unknown which of the two entries was
    // meant. The flag stays set, and the help line red, until the next digit.
    if (m_entered != m_first) {
        m_mismatch = true;
        m_entered.clear();
        m_first.clear();
        m_confirming = false;
        refresh();
        return;
    }
    // The screen can be closed while the storing is suspended, so the coroutine works on its own
    // copies and reaches the screen through a guarded pointer.
    QPointer<MobilePinSetupScreen> self(this);
    AppLock lock = m_lock;
    const QString pin = m_entered;
    const int length = m_length;
    launch(
        [self, lock, pin, length]() mutable -> QCoro::Task<void> {
            bool stored = false;
            try {
                // The lock is enabled last, after the PIN has been accepted, so a refused PIN does
                // not switch it on. The answer to writing the length is not counted, but an
                // exception from any of the three steps reports false.
                stored = co_await lock.setPin(pin);
                if (stored) {
                    (void)co_await lock.writeSetting(MobileLockModel::kPinLengthSetting, QString::number(length));
                    stored = co_await lock.setEnabled();
                }
            } catch (const std::exception&) {
                stored = false;
            }
            qCDebug(lcUi).noquote() << "phone PIN stored" << stored;
            // With the screen gone nobody is told, yet the storing has still run to its end.
            if (self && self->m_done)
                self->m_done(stored);
        },
        u"PIN setup"_s);
}

void MobilePinSetupScreen::refresh()
{
    const Palette& palette = Palette::current();
    const QString n = QString::number(m_length);
    m_heading->setText(Strings::of(m_confirming ? u"mob.pin_confirm"_s : u"mob.pin_choose"_s, {{u"n"_s, n}}));
    m_help->setText(Strings::of(m_mismatch ? u"mob.pin_mismatch"_s : u"mob.pin_help"_s));
    setTextColour(m_help, m_mismatch ? palette.error() : palette.inkMuted());
    m_lengths->setVisible(!m_confirming);
    // The buttons are not an exclusive group: clicking the chosen one unchecks it. Setting all of
    // them from m_length checks it again and clears the others; length 4 matches the name ending
    // in "4".
    for (auto* choice : m_lengths->findChildren<QPushButton*>())
        choice->setChecked(choice->objectName().endsWith(n));
    m_pad->show(int(m_entered.size()), m_length, m_mismatch);
    qCDebug(lcUi).noquote() << "phone PIN setup" << (m_confirming ? "confirm" : "choose") << m_entered.size() << "of"
                            << m_length;
}

} // namespace kv
