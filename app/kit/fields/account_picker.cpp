/*
 * Lets an account be typed, filtered and chosen in a line edit, with the matches painted in a
 * panel that is a child of the window. Typing or focus runs openOptions, which asks the chart for
 * matches, hands them to the panel and places it. While the panel shows, an event filter on the
 * field catches the arrow, Enter and Escape keys. A click reaches choose through the panel's
 * signal, Enter calls it directly. m_chosenText holds the account that counts, apart from what is
 * being typed.
 */
#include "kit/fields/account_picker.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "kit/controls/kit_style.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {
const QColor kVatInk = QColor::fromRgba(0xFF7C3AED);
constexpr int kVatPx = 12;
constexpr int kPadH = 12;
constexpr int kPadV = 6;
constexpr int kShadowBlur = 12;
constexpr int kGap = 4;
} // namespace

// ---- AccountOptionsPanel ----------------------------------------------------------------------

AccountOptionsPanel::AccountOptionsPanel(int width, QWidget* window) : QWidget(window), m_width(width)
{
    setObjectName(u"accountOptions"_s);
    // The panel must not take the focus on a click: the field's FocusOut would hide it and put the
    // old text back.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held and the highlight would not
    // follow the pointer.
    setMouseTracking(true);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(kShadowBlur);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    hide();
}

void AccountOptionsPanel::setOptions(std::vector<Account> options)
{
    // The same options again (the field regaining focus) keep their highlight.
    if (options == m_options)
        return;
    m_options = std::move(options);
    m_highlight = 0;
    m_scroll = 0;
    // Three options give 2 * 6 + 3 * 36 = 120 px; eight fill the 300 px limit exactly, and from
    // nine on the list scrolls.
    resize(m_width, std::min(kHeight, contentHeight()));
    update();
}

int AccountOptionsPanel::contentHeight() const { return 2 * kPadV + int(m_options.size()) * kRowHeight; }

// The index is clamped, not wrapped, so callers may pass one step past either end: Down on the
// last row stays there.
void AccountOptionsPanel::setHighlighted(int index)
{
    if (m_options.empty())
        return;
    m_highlight = std::clamp(index, 0, int(m_options.size()) - 1);
    scrollTo(m_highlight);
    update();
}

// Scrolls just far enough to show the row with its padding. With ten rows, height 300 and no
// scroll, row 8 spans 294 to 330, past the limit of 294, so m_scroll becomes 330 - 300 + 6 = 36.
void AccountOptionsPanel::scrollTo(int index)
{
    const int top = kPadV + index * kRowHeight;
    if (top < m_scroll + kPadV)
        m_scroll = top - kPadV;
    else if (top + kRowHeight > m_scroll + height() - kPadV)
        m_scroll = top + kRowHeight - height() + kPadV;
    m_scroll = std::clamp(m_scroll, 0, std::max(0, contentHeight() - height()));
}

int AccountOptionsPanel::rowAt(const QPoint& pos) const
{
    const int y = pos.y() + m_scroll - kPadV;
    // The negative check must precede the division, which rounds towards zero: a point in the top
    // padding would otherwise count as row 0.
    if (y < 0 || pos.x() < 0 || pos.x() >= width())
        return -1;
    const int row = y / kRowHeight;
    return row < int(m_options.size()) ? row : -1;
}

void AccountOptionsPanel::placeUnder(const QWidget* field)
{
    QWidget* window = parentWidget();
    if (!window || !field)
        return;
    const QPoint at = field->mapTo(window, QPoint(0, field->height() + kGap));
    // Shifts the panel left when it would pass the window's right edge: 420 px wide under a field
    // at x 700 in a 1000 px window, it lands at 580. The inner max keeps the clamp's bounds in
    // order when the window is narrower than the panel.
    move(std::clamp(at.x(), 0, std::max(0, window->width() - width())), at.y());
    raise();
}

void AccountOptionsPanel::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    if (row >= 0 && row != m_highlight) {
        // Set directly, not through setHighlighted, whose scrolling would move a half-visible row
        // away under the pointer.
        m_highlight = row;
        update();
    }
}

void AccountOptionsPanel::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0)
        Q_EMIT chosen(row);
    // Accepted even when no row was hit, so the press does not go on to the window behind.
    event->accept();
}

void AccountOptionsPanel::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch of 120 moves the list 30 px, a little less than a row. The highlight
    // stays on its option, even out of view.
    m_scroll = std::clamp(m_scroll - event->angleDelta().y() / 4, 0, std::max(0, contentHeight() - height()));
    update();
    event->accept();
}

void AccountOptionsPanel::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset centres the 1 px border on whole pixels, so antialiasing does not blur
    // it.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::menu, Radii::menu);
    p.fillPath(card, pal.surface());
    p.setPen(QPen(pal.border(), 1));
    p.drawPath(card);
    // From here on, rows cut off by scrolling stay inside the rounded corners.
    p.setClipPath(card);

    const QFont number = TextStyles::amount();
    const QFont label = TextStyles::bodyMedium();
    const QFont vat = kit::font(kVatPx, 600);
    for (int i = 0; i < int(m_options.size()); ++i) {
        const QRect row(0, kPadV + i * kRowHeight - m_scroll, width(), kRowHeight);
        if (row.bottom() < 0 || row.top() > height())
            continue;
        if (i == m_highlight)
            p.fillRect(row.adjusted(4, 0, -4, 0), pal.surfaceAlt());
        const Account& a = m_options[size_t(i)];
        QRect text = row.adjusted(kPadH, 0, -kPadH, 0);
        p.setPen(pal.ink());
        p.setFont(number);
        p.drawText(QRect(text.left(), text.top(), kNumberColumn, text.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(number).elidedText(a.number, Qt::ElideRight, kNumberColumn - 4));
        text.setLeft(text.left() + kNumberColumn);
        // The code is measured and drawn first, at the right edge, so the label is elided in what
        // is left. In a 420 px panel the label has 326 px; a code 30 px wide leaves 326 - 30 - 12
        // = 284.
        if (a.defaultVatCode) {
            p.setFont(vat);
            const QString code = a.defaultVatCode->code;
            const int w = QFontMetrics(vat).horizontalAdvance(code);
            p.setPen(kVatInk);
            p.drawText(QRect(text.right() - w, text.top(), w, text.height()), Qt::AlignVCenter | Qt::AlignRight, code);
            text.setRight(text.right() - w - kPadH);
        }
        p.setFont(label);
        p.setPen(pal.ink());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(label).elidedText(a.label, Qt::ElideRight, text.width()));
    }
}

// ---- AccountPicker ----------------------------------------------------------------------------

AccountPicker::AccountPicker(AccountChart accounts, std::function<void(const Account&)> onChosen,
                             std::optional<AccountRef> value, QString hint, int panelWidth, QWidget* parent)
    : QWidget(parent), m_accounts(std::move(accounts)), m_onChosen(std::move(onChosen)), m_hint(std::move(hint)),
      m_panelWidth(panelWidth)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"accountField"_s);
    layout->addWidget(m_field);
    setValue(value);
    applyHint();
    m_field->installEventFilter(this);
    // textEdited reports the user's edits but not setText, so showing the chosen account does not
    // open the panel.
    connect(m_field, &QLineEdit::textEdited, this, [this] { openOptions(); });
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &AccountPicker::applyHint);
}

// The window may have deleted the panel first; the QPointer is then null.
AccountPicker::~AccountPicker()
{
    // The panel lives in the window's overlay, not under the picker.
    if (m_panel)
        m_panel->deleteLater();
}

// A hint given by the caller is shown as it is; the default one is looked up again when the
// language changes.
void AccountPicker::applyHint()
{
    m_field->setPlaceholderText(m_hint.isEmpty() ? Strings::of(u"documents.account_hint"_s) : m_hint);
}

void AccountPicker::setAccounts(AccountChart accounts)
{
    m_accounts = std::move(accounts);
    // An open panel is filtered anew from the text typed so far, and closes if the new chart has
    // no match.
    if (isOpen())
        openOptions();
}

// Replaces any typed text and does not call m_onChosen, which is kept for choices made through
// choose.
void AccountPicker::setValue(const std::optional<AccountRef>& value)
{
    m_chosenText = value ? value->toString() : QString();
    showChosen();
}

void AccountPicker::showChosen()
{
    m_field->setText(m_chosenText);
    // The number leads: a name too long for the field is cut at its end, not its start.
    m_field->setCursorPosition(0);
}

void AccountPicker::openOptions()
{
    QWidget* window = this->window();
    // A picker that is itself the window has no surrounding overlay to hang the panel in.
    if (!window || window == this)
        return;
    // Created on first use, because the picker may not yet sit in its final window when it is
    // constructed.
    if (!m_panel) {
        m_panel = new AccountOptionsPanel(m_panelWidth, window);
        connect(m_panel, &AccountOptionsPanel::chosen, this, &AccountPicker::choose);
    }
    std::vector<Account> options = m_accounts.options(m_field->text());
    if (options.empty()) {
        m_panel->hide();
        return;
    }
    m_panel->setOptions(std::move(options));
    m_panel->placeUnder(m_field);
    m_panel->show();
    m_panel->raise();
}

void AccountPicker::closeOptions()
{
    if (m_panel)
        m_panel->hide();
}

void AccountPicker::choose(int index)
{
    if (!m_panel || index < 0 || index >= int(m_panel->options().size()))
        return;
    // Copied, because the callback may call back into the picker and replace the panel's options.
    const Account account = m_panel->options()[size_t(index)];
    m_chosenText = accountFieldText(account);
    showChosen();
    // Closed before the callback runs, so a setAccounts call made there does not open the options
    // again.
    closeOptions();
    if (m_onChosen)
        m_onChosen(account);
}

// Returning true keeps a key from the field and from the dialog around it: with the panel open,
// Enter chooses without submitting and Escape closes just the options. With it closed, these keys
// pass through as usual.
bool AccountPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        openOptions();
        break;
    case QEvent::FocusOut:
        closeOptions();
        // A text typed and never chosen is not what the form sends: the field shows again the
        // account that counts. A popup (a context menu) takes focus only for a moment.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            showChosen();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isOpen())
            break;
        switch (key->key()) {
        case Qt::Key_Down:
            m_panel->setHighlighted(m_panel->highlighted() + 1);
            return true;
        case Qt::Key_Up:
            m_panel->setHighlighted(m_panel->highlighted() - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(m_panel->highlighted());
            return true;
        case Qt::Key_Escape:
            closeOptions();
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
