/*
 * Joins a hand-drawn country button and a text field into one phone input that reports an E.164
 * number with its country code. Typed text is filtered, checked for a country it names, then
 * reported; a row chosen in the country sheet goes through chooseCountry() and ends in the same
 * report. The current country lives in m_country, and select() brings the button and the
 * placeholder in line with it. Number parsing is left to the phone functions; the code here
 * decides when they run and what is shown.
 */
#include "kit/fields/phone_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/icons/country_flag.h"
#include "kit/navigation/navigator.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

namespace {
constexpr int kFlagWidth = 22;
constexpr int kSelectorPadding = 8;
constexpr int kArrowWidth = 10;

// The plus sign is added here, so a dial of 32 reads +32 on the button, in its accessible name and
// in the sheet rows.
QString dialText(const DialCountry& c) { return u'+' + c.dial; }

QFont semiBold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

// The flag starts with an empty code, so the owner has to call setCountry() before the button
// shows a country.
PhoneCountryButton::PhoneCountryButton(QWidget* parent)
    : QAbstractButton(parent), m_flag(new PhoneCountryFlag(QString(), kFlagWidth, this))
{
    setObjectName(QStringLiteral("phone-country"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Colours are read from the palette at paint time, so a repaint is all a theme change needs.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

// The dial code is painted rather than held in a child label, so the accessible name has to carry
// it. A longer code also needs a wider button, hence updateGeometry().
void PhoneCountryButton::setCountry(const DialCountry& country)
{
    m_country = country;
    m_flag->setCode(country.code);
    setAccessibleName(country.name + u' ' + dialText(country));
    updateGeometry();
    update();
}

QSize PhoneCountryButton::sizeHint() const
{
    const QFontMetrics fm(semiBold(TextStyles::bodyMedium()));
    // Adds up to 58 pixels plus the dial text: 8 + 22 + 6, the text, then 4 + 10 + 8. paintEvent()
    // places its parts by the same sums and font, so change both together.
    const int w = kSelectorPadding + kFlagWidth + 6 + fm.horizontalAdvance(dialText(m_country)) + 4 + kArrowWidth
                  + kSelectorPadding;
    return {w, ControlMetrics::height()};
}

void PhoneCountryButton::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? palette.accent() : palette.borderStrong(), 1));
    p.setBrush(underMouse() || isDown() ? palette.surfaceAlt() : palette.surface());
    p.drawRoundedRect(r, 6, 6);

    m_flag->move(kSelectorPadding, (height() - m_flag->height()) / 2);
    const QFont font = semiBold(TextStyles::bodyMedium());
    p.setFont(font);
    p.setPen(palette.ink());
    const int textX = kSelectorPadding + kFlagWidth + 6;
    const int textW = QFontMetrics(font).horizontalAdvance(dialText(m_country));
    p.drawText(QRect(textX, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, dialText(m_country));

    // The drop-down arrow.
    const double ax = textX + textW + 4 + kArrowWidth / 2.0;
    // The arrow is centred in its 10-pixel slot. With a text 30 pixels wide the slot runs from 70
    // to 80, ax is 75, and the strokes reach from 71 to 79.
    const double ay = height() / 2.0;
    QPainterPath arrow;
    arrow.moveTo(ax - 4, ay - 2);
    arrow.lineTo(ax, ay + 2);
    arrow.lineTo(ax + 4, ay - 2);
    p.setPen(QPen(palette.inkMuted(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
}

InternationalPhoneField::InternationalPhoneField(std::optional<QString> initialNumber, QString initialCountry,
                                                 QString label, std::optional<QString> error, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_error(new QLabel(this)), m_selector(new PhoneCountryButton(this)),
      m_edit(new QLineEdit(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_edit->setFixedHeight(ControlMetrics::height());
    m_selector->setFixedHeight(ControlMetrics::height());

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_selector);
    row->addWidget(m_edit, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_label);
    column->addLayout(row);
    column->addWidget(m_error);

    // Start: an international initial number picks its country and shows its national form.
    const QString initial = initialNumber.value_or(QString());
    std::optional<DialCountry> detected;
    // An empty text is not examined, so the given initial country stands.
    if (!initial.isEmpty())
        detected = phone::detectDialCountry(initial, initialCountry);
    if (detected) {
        m_country = *detected;
        // A number that does not convert keeps its raw text, so what was passed in stays visible
        // for correction.
        const auto e164 = phone::toE164(*detected, initial);
        m_edit->setText(e164 ? phone::nationalForm(*e164, *detected) : initial);
    } else {
        m_country = phone::dialOf(initialCountry);
        m_edit->setText(initial);
    }
    // m_country is already set; this call passes it on to the button and the placeholder.
    select(m_country);
    setLabel(label);
    setError(error);
    applyTheme();

    // textEdited fires for user edits and not for setText(), so neither the initial text nor the
    // rewrites below come back into onEdited().
    connect(m_edit, &QLineEdit::textEdited, this, &InternationalPhoneField::onEdited);
    connect(m_selector, &QAbstractButton::clicked, this, [this] { openSheet(); });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &InternationalPhoneField::applyTheme);
}

// Runs once at construction and again on each theme change. The labels hold copies of colours and
// fonts, so a repaint alone would leave them with the old ones.
void InternationalPhoneField::applyTheme()
{
    const Palette& palette = Palette::current();
    QPalette pal = m_error->palette();
    pal.setColor(QPalette::WindowText, palette.error());
    m_error->setPalette(pal);
    pal = m_label->palette();
    pal.setColor(QPalette::WindowText, palette.inkMuted());
    m_label->setPalette(pal);
    m_label->setFont(TextStyles::labelMedium());
    m_error->setFont(TextStyles::bodySmall());
}

QString InternationalPhoneField::text() const { return m_edit->text(); }

void InternationalPhoneField::setLabel(const QString& label)
{
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
}

// No error and an empty error both hide the label, so it takes no room in the column.
void InternationalPhoneField::setError(const std::optional<QString>& error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value() && !error->isEmpty());
}

// Changes what is shown but emits nothing; callers that act for the user call report() afterwards.
void InternationalPhoneField::select(const DialCountry& country)
{
    m_country = country;
    m_selector->setCountry(country);
    // The example only fits Belgian numbers.
    m_edit->setPlaceholderText(country.code == u"BE" ? QStringLiteral("470 12 34 56") : QString());
}

void InternationalPhoneField::onEdited(const QString& typed)
{
    const QString allowed = phone::typedCharactersOnly(typed);
    if (allowed != typed) {
        // setText() moves the cursor to the end, so its place is worked out first. Typing a
        // rejected letter as the third character leaves the cursor at 3; one character is dropped,
        // so it returns to 2.
        const int cursor = m_edit->cursorPosition() - int(typed.size() - allowed.size());
        m_edit->setText(allowed);
        m_edit->setCursorPosition(std::max(0, cursor));
    }
    // Only a different country triggers select(). The text keeps its international prefix here,
    // since rewriting it would disturb the user in mid-typing.
    if (const auto found = phone::detectDialCountry(allowed, m_country.code); found && found->code != m_country.code)
        select(*found);
    report();
}

void InternationalPhoneField::chooseCountry(const QString& code)
{
    select(phone::dialOf(code));
    const QString trimmed = m_edit->text().trimmed();
    // The chosen country wins over a prefix still in the text. The number is cut down to its
    // national form under the country it names, so that report() reads the remainder with the new
    // country. If detection or conversion fails, the text stays as it is.
    if (trimmed.startsWith(u'+') || trimmed.startsWith(u"00")) {
        if (const auto found = phone::detectDialCountry(trimmed)) {
            const auto e164 = phone::toE164(*found, trimmed);
            if (e164)
                m_edit->setText(phone::nationalForm(*e164, *found));
        }
    }
    report();
}

void InternationalPhoneField::report() { Q_EMIT changed(phone::toE164(m_country, m_edit->text()), m_country.code); }

QCoro::Task<void> InternationalPhoneField::openSheet()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // This reference is used only to build the rows, before the coroutine suspends.
    const Palette& palette = Palette::current();
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("phone-country-list"));
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    for (const DialCountry& c : phone::dialCountries()) {
        auto* item = new QListWidgetItem(list);
        // The code stored here is what the sheet returns on a click, and it ends up in
        // chooseCountry().
        item->setData(Qt::UserRole, c.code);
        auto* rowWidget = new QWidget;
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(12, 4, 12, 4);
        rowLayout->setSpacing(10);
        rowLayout->addWidget(new PhoneCountryFlag(c.code, kFlagWidth, rowWidget));
        auto* name = new QLabel(c.name, rowWidget);
        name->setTextFormat(Qt::PlainText);
        if (c.code == m_country.code) {
            QFont f = name->font();
            f.setWeight(QFont::DemiBold);
            name->setFont(f);
            item->setSelected(true);
        }
        rowLayout->addWidget(name, 1);
        auto* dial = new QLabel(dialText(c), rowWidget);
        dial->setFont(TextStyles::amount());
        QPalette dp = dial->palette();
        dp.setColor(QPalette::WindowText, palette.inkMuted());
        dial->setPalette(dp);
        rowLayout->addWidget(dial);
        // The list does not size a row from its item widget, so the height is set on the item.
        item->setSizeHint(QSize(0, ControlMetrics::heightFor(Density::compact, 1)));
        list->setItemWidget(item, rowWidget);
    }
    list->setMinimumHeight(360);
    QPointer<QListWidget> guard(list);
    connect(list, &QListWidget::itemClicked, list, [list](QListWidgetItem* item) {
        if (Navigator* nav = Navigator::of(list))
            if (Route* route = nav->topmost())
                route->close(item->data(Qt::UserRole));
    });
    // The field may be destroyed while the sheet is open. The coroutine then resumes with a null
    // pointer and must not touch any member.
    QPointer<InternationalPhoneField> self(this);
    const auto result = co_await navigator->showSheet(list, DialogOptions{true, QStringLiteral("phone-country")});
    // Closing the sheet without a choice gives no result, and the country and text stay unchanged.
    if (!self || !result)
        co_return;
    chooseCountry(result->toString());
}

} // namespace kv
