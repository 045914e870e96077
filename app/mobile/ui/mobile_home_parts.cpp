/*
 * Makes the small widgets and texts from which the phone's home screens are put together. Pills,
 * stats and press cards paint themselves and read the palette as they paint; the headers, cards
 * and tiles are assembled from labels and layouts. mobileDossierCard and mobileConversationTile
 * fill a MobilePressCard and mark it with a kvToken property, leaving onTap and onPressed for the
 * caller to set. The widgets hold what they were given when made, so new data needs a new card,
 * except where a setter such as MobileStat::set exists. Some object names matter to the code:
 * setMobileHeaderSubtitle finds its label by name.
 */
#include "mobile/ui/mobile_home_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>

#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/peppol_marks.h"
#include "kit/controls/styled_label.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/icons/country_flag.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "l10n/strings.h"
#include "mobile/ui/mobile_kit.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/enterprise_number.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace size = mobile_home_size;

QColor mobileDocumentsColour() { return QColor::fromRgba(brand::kViolet); }

QColor mobileUnreadColour() { return toneColour(Tone::red); }

QColor mobileSkyColour() { return QColor::fromRgba(brand::kSky); }

void paintMobileBox(QPainter& p, const QRect& box, int radius, const QColor& fill)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::current().border(), 1));
    p.setBrush(fill);
    // A one-pixel pen is centred on the outline, so the half-pixel inset keeps the stroke on whole
    // pixels and inside the box: a box 100 wide from 0 is outlined from 0.5 to 99.5. The painter
    // keeps this pen and brush, so callers set their own before drawing on.
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

namespace {

// Doubled on a dark palette, and asked at each paint, so a pill's ground follows a theme change at
// its next repaint.
double softAlpha() { return Palette::current().roles.dark ? 0.18 : 0.09; }

} // namespace

MobilePill::MobilePill(QString icon, QString text, QColor colour, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_text(std::move(text)), m_colour(std::move(colour))
{
    setObjectName(u"mobilePill"_s);
    // The text is painted and not held by a label, so a screen reader learns it only from here.
    setAccessibleName(m_text);
}

QSize MobilePill::sizeHint() const
{
    // Must be the font paintEvent uses, or the measured width would no longer fit the drawn text.
    // The sum is the left margin, icon, gap, text and right margin: a text 60 wide gives 82 plus
    // the icon.
    const QFontMetrics fm(kit::font(11, 600));
    return {8 + size::pillIcon + 4 + fm.horizontalAdvance(m_text) + 10, 22};
}

void MobilePill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(m_colour, softAlpha()));
    p.drawRoundedRect(rect(), size::pillRadius, size::pillRadius);
    const QRectF iconBox(8, (height() - size::pillIcon) / 2.0, size::pillIcon, size::pillIcon);
    // An empty icon name stands for the Peppol mark, which is how mobileDossierCard asks for it.
    if (m_icon.isEmpty())
        peppolIcon(size::pillIcon, m_colour).paint(&p, iconBox.toRect());
    else
        drawIcon(p, iconBox, m_icon, m_colour);
    p.setPen(m_colour);
    p.setFont(kit::font(11, 600));
    // The text starts 4 after the icon and ends 8 before the right edge. At the hinted width this
    // leaves two pixels more than the text needs, so the ellipsis appears only when a layout makes
    // the pill narrower.
    const QRect textBox(int(iconBox.right()) + 4, 0, width() - int(iconBox.right()) - 12, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(m_text, Qt::ElideRight, textBox.width()));
}

MobileStat::MobileStat(QString icon, QString value, QString label, QColor colour, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_value(std::move(value)), m_label(std::move(label)),
      m_colour(std::move(colour))
{
    setObjectName(u"mobileStat"_s);
    setAccessibleName(m_label + u' ' + m_value);
    // Stats side by side share the width of their row, while the height stays at the 92 that the
    // fixed positions in paintEvent are laid out for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MobileStat::set(QString value, QString label)
{
    // Hub changes that leave both texts alike cost no repaint. The size hint does not depend on
    // the texts, so update() is enough and the layout need not be told.
    if (value == m_value && label == m_label)
        return;
    m_value = std::move(value);
    m_label = std::move(label);
    setAccessibleName(m_label + u' ' + m_value);
    update();
}

QSize MobileStat::sizeHint() const { return {96, 92}; }

void MobileStat::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintMobileBox(p, rect(), size::statRadius, pal.surface());
    drawIcon(p, QRectF(12, 12, size::statIcon, size::statIcon), m_icon, m_colour);
    p.setPen(pal.ink());
    p.setFont(kit::font(22, 800));
    // The value takes the band from 34 to 64 and the label the one from 64 to 82, leaving 10 below
    // at the hinted height. Only the label is shortened with an ellipsis, so the value has to be
    // short.
    p.drawText(QRect(12, 34, width() - 24, 30), Qt::AlignLeft | Qt::AlignVCenter, m_value);
    p.setPen(pal.inkMuted());
    p.setFont(kit::font(11, 500));
    p.drawText(QRect(12, 64, width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m_label, Qt::ElideRight, width() - 24));
}

QWidget* mobileEmpty(const QString& icon, const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"mobileEmpty"_s);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(24, 48, 24, 48);
    col->setSpacing(12);
    col->addWidget(new IconMark(icon, PaletteRole::inkMuted, size::emptyIcon), 0, Qt::AlignHCenter);
    QLabel* label = styledLabel(text, TextStyle::bodyMedium);
    label->setObjectName(u"mobileEmptyText"_s);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    setTextTone(label, TextTone::muted);
    col->addWidget(label);
    return box;
}

QString mobileCompactIdentifier(const Company& company)
{
    const auto id = company.lookupIdentifier();
    // A missing identifier and one of blanks alone both give an empty string, so a caller has one
    // case to test, and parse is never called without text.
    if (!id || id->trimmed().isEmpty())
        return {};
    return EnterpriseNumber::parse(*id, company.effectiveCountry()).compact();
}

QWidget* mobileEnterpriseNumber(const Company& company, int fontSize, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"mobileEnterpriseNumber"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const auto id = company.lookupIdentifier();
    QLabel* text = nullptr;
    // The same blank test as in mobileCompactIdentifier; here a phrase takes the number's place,
    // and no flag is added as no number was parsed to give a country.
    if (!id || id->trimmed().isEmpty()) {
        text = new QLabel(Strings::of(u"mob.no_enterprise_number"_s));
    } else {
        const EnterpriseNumber parsed = EnterpriseNumber::parse(*id, company.effectiveCountry());
        // The flag grows with the text: a font size of 12 gives 17.4, cut to 17.
        row->addWidget(new CountryFlag(parsed.country.toLower(), int(fontSize * 1.45), 2));
        text = new QLabel(parsed.display());
    }
    text->setObjectName(u"mobileEnterpriseNumberText"_s);
    // QLabel guesses the format by default and would render an identifier containing tags as rich
    // text.
    text->setTextFormat(Qt::PlainText);
    text->setFont(kit::font(fontSize));
    setTextTone(text, TextTone::muted);
    row->addWidget(text, 1);
    return box;
}

MobileChips::MobileChips(const QStringList& labels, int selected, std::function<void(int)> chosen, QWidget* parent)
    : QWidget(parent), m_chosen(std::move(chosen))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (int i = 0; i < labels.size(); ++i) {
        auto* chip = new QPushButton(labels[i], this);
        chip->setObjectName(u"mobileChip%1"_s.arg(i));
        chip->setCheckable(true);
        setButtonPill(chip, true);
        connect(chip, &QPushButton::clicked, this, [this, i] {
            // A checkable button has already toggled itself when clicked arrives, so tapping the
            // selected chip has just unchecked it; select(i) checks it again. The callback runs on
            // such a repeated tap too.
            select(i);
            if (m_chosen)
                m_chosen(i);
        });
        m_chips.push_back(chip);
        row->addWidget(chip);
    }
    row->addStretch(1);
    // Sets the first choice without calling m_chosen, so the caller must apply the initial
    // selection itself.
    select(selected);
}

// Checks one chip and clears the others, with the filled look following the checked state. An
// index outside the list, such as -1, leaves no chip selected.
void MobileChips::select(int index)
{
    for (int i = 0; i < int(m_chips.size()); ++i) {
        m_chips[std::size_t(i)]->setChecked(i == index);
        setButtonVariant(m_chips[std::size_t(i)], i == index ? ButtonVariant::Filled : ButtonVariant::Outlined);
    }
}

QLineEdit* mobileSearchField(const QString& hint, const QString& icon, bool clearButton, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->addAction(makeIcon(icon, PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    field->setClearButtonEnabled(clearButton);
    field->setMinimumHeight(44);
    // The style rule holds the colours as they are at the moment of the call, so it has to be
    // applied again when the theme changes. With the field as the connection's context, the call
    // stops when the field is deleted.
    const auto restyle = [field] {
        const Palette& pal = Palette::current();
        applyStyle(field, {StyleRule(u"QLineEdit"_s).background(pal.surface()).borderColor(pal.border()).radius(14)});
    };
    restyle();
    QObject::connect(&ThemeHub::instance(), &ThemeHub::changed, field, restyle);
    return field;
}

void setMobileHeaderSubtitle(QWidget* header, const QString& subtitle)
{
    // A header without a label of this name is left as it is. The label is hidden when the text is
    // empty, so that it takes no line under the title.
    if (auto* s = header->findChild<QLabel*>(u"mobileTabSubtitle"_s)) {
        setElidedText(s, subtitle);
        s->setVisible(!subtitle.isEmpty());
    }
}

QWidget* mobileHomeHeader(const QString& title, const QString& subtitle, const std::vector<QWidget*>& actions,
                          QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"mobileTabHeader"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 4);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    QLabel* t = weightedLabel(styledLabel(title, TextStyle::headlineSmall), QFont::Black);
    t->setObjectName(u"mobileTabTitle"_s);
    col->addWidget(t);
    // The firm's name under the title comes from the service: one line, cut with an ellipsis.
    QLabel* s = styledLabel(subtitle, TextStyle::bodyMedium);
    s->setObjectName(u"mobileTabSubtitle"_s);
    setTextTone(s, TextTone::muted);
    elideToWidth(s);
    // The label is made even for an empty subtitle and merely hidden, because
    // setMobileHeaderSubtitle can only fill one that exists.
    s->setVisible(!subtitle.isEmpty());
    col->addWidget(s);
    row->addLayout(col, 1);
    // The layout makes each action a child of the header, which then deletes it.
    for (QWidget* a : actions)
        row->addWidget(a, 0, Qt::AlignVCenter);
    return box;
}

MobilePressCard::MobilePressCard(QWidget* parent) : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void MobilePressCard::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    // The pressed state shows only as the other ground colour, so each change of m_down is
    // followed by update().
    paintMobileBox(p, rect(), size::cardRadius, m_down ? pal.surfaceAlt() : pal.surface());
}

void MobilePressCard::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(e);
    // The left press is not passed to QFrame, whose default handling would ignore it and let it go
    // on to the parent; accepted here, it brings the matching release to this card.
    m_down = true;
    update();
    if (onPressed)
        onPressed();
}

void MobilePressCard::mouseReleaseEvent(QMouseEvent* e)
{
    const bool was = m_down;
    m_down = false;
    update();
    // A tap needs a press that began on this card and a release within it; dragging off before
    // letting go cancels it. onTap comes last because its handler may replace the card, and
    // nothing of the card is used after it.
    if (was && rect().contains(e->position().toPoint()) && onTap)
        onTap();
}

QString mobileCodaText(const DossierGlance& g)
{
    if (!g.coda)
        return Strings::of(u"mob.coda_off"_s);
    // The pending count matters only when CODA is on: off wins whatever the count, 0 or less reads
    // as plainly on, and 3 gives the pending text with n set to 3.
    if (g.codaPending < 1)
        return Strings::of(u"mob.coda_on"_s);
    return Strings::of(u"mob.coda_pending"_s, {{u"n"_s, QString::number(g.codaPending)}});
}

MobilePressCard* mobileDossierCard(const Company& company, const DossierGlance& g, QWidget* parent)
{
    auto* card = new MobilePressCard(parent);
    card->setObjectName(u"mobileDossierCard"_s);
    card->setProperty("kvToken", company.publicToken);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new CompanyAvatar(company, size::dossierAvatar, size::dossierAvatarRadius), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    QLabel* name = weightedLabel(styledLabel(company.name, TextStyle::titleSmall), QFont::Bold);
    name->setObjectName(u"mobileDossierName"_s);
    // Names from the service on one line each, cut with an ellipsis rather than pushing the
    // card past the screen's edge; the whole name in the tooltip.
    elideToWidth(name);
    col->addWidget(name);
    col->addWidget(mobileEnterpriseNumber(company, 12));
    auto* pillsBox = new QWidget;
    auto* pills = new FlowLayout(size::pillGap, pillsBox, size::pillGap);
    pills->setContentsMargins(0, 2, 0, 0);
    // Read once while the card is built, so a pill in this colour keeps it until the card is made
    // again.
    const QColor muted = Palette::current().inkMuted();
    // The two count pills appear only above zero, while the Peppol and CODA pills are always there
    // and turn muted when off. A dossier with 2 pending documents and nothing unread thus shows
    // three pills.
    if (g.pendingDocuments > 0)
        pills->addWidget(
            new MobilePill(icon::description.toString(),
                           Strings::of(u"mob.pill_documents"_s, {{u"n"_s, QString::number(g.pendingDocuments)}}),
                           mobileDocumentsColour()));
    if (g.unread > 0)
        pills->addWidget(new MobilePill(icon::forum.toString(),
                                        Strings::of(u"mob.pill_unread"_s, {{u"n"_s, QString::number(g.unread)}}),
                                        mobileUnreadColour()));
    pills->addWidget(new MobilePill({}, Strings::of(g.peppolActive() ? u"mob.peppol_on"_s : u"mob.peppol_off"_s),
                                    g.peppolActive() ? mobileDocumentsColour() : muted));
    pills->addWidget(
        new MobilePill(icon::accountBalance.toString(), mobileCodaText(g), g.coda ? mobileSkyColour() : muted));
    col->addWidget(pillsBox);
    row->addLayout(col, 1);
    row->addWidget(new IconMark(icon::chevronRight, PaletteRole::inkMuted, 20), 0, Qt::AlignVCenter);
    return card;
}

QString mobileConversationLine(const MobileConversation& c)
{
    QString text = c.preview();
    // Without a text, the line says that files were sent, or else that there is no message yet.
    // The sender, when known, is put before whichever text was chosen, these two included.
    if (text.isEmpty())
        text = Strings::of(c.hasFiles() ? u"mob.files_sent"_s : u"mob.no_message_yet"_s);
    const QString sender = c.sender();
    return sender.isEmpty() ? text : Strings::of(u"common.labelled"_s, {{u"label"_s, sender}, {u"value"_s, text}});
}

QString mobileInitials(const QString& name)
{
    // Runs of blanks count as one separator and only the first two words are used: "  north  sea
    // trading " gives "NS", a single word gives one letter, and an empty name gives an empty
    // string.
    const QStringList pieces = name.trimmed().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    QString out;
    for (int i = 0; i < pieces.size() && i < 2; ++i)
        out += pieces[i].left(1).toUpper();
    return out;
}

MobilePressCard* mobileConversationTile(const MobileConversation& c, const QString& stamp, QWidget* parent)
{
    // One flag drives all the signs of an unread conversation: the heavier name and stamp, the
    // accent colour, the darker line and the count badge.
    const bool strong = c.unread > 0;
    const Palette& pal = Palette::current();
    auto* tile = new MobilePressCard(parent);
    tile->setObjectName(u"mobileConversationTile"_s);
    tile->setProperty("kvToken", c.company);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(new MobileInitialsAvatar(mobileInitials(c.name), size::conversationAvatar, c.name), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* top = new QHBoxLayout;
    QLabel* name = weightedLabel(styledLabel(c.name, TextStyle::titleSmall), strong ? QFont::Black : QFont::DemiBold);
    name->setObjectName(u"mobileConversationName"_s);
    elideToWidth(name);
    top->addWidget(name, 1);
    QLabel* when = weightedLabel(styledLabel(stamp, TextStyle::labelSmall), strong ? QFont::Bold : QFont::Normal);
    when->setObjectName(u"mobileConversationStamp"_s);
    if (strong)
        setTextColour(when, pal.accent());
    else
        setTextTone(when, TextTone::muted);
    top->addWidget(when);
    col->addLayout(top);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    // The clip is shown whenever there are files, also beside a message text, where the line
    // itself would not mention them.
    if (c.hasFiles())
        bottom->addWidget(new IconMark(icon::attachFile, PaletteRole::inkMuted, 14), 0, Qt::AlignTop);
    QLabel* line = styledLabel(mobileConversationLine(c), TextStyle::bodySmall);
    line->setObjectName(u"mobileConversationLine"_s);
    // Two lines at most, the second cut with an ellipsis: a link or an address as the last
    // message breaks inside itself rather than running over the name above.
    elideToLines(line, 2);
    setTextTone(line, strong ? TextTone::ink : TextTone::muted);
    bottom->addWidget(line, 1);
    if (strong) {
        // Capped before the 64-bit count is narrowed to int: 7 stays 7, while 5,000,000,000
        // becomes 100 instead of an overflowed number.
        auto* badge = new MobileCountBadge(int(std::min<std::int64_t>(c.unread, 100)));
        badge->setObjectName(u"mobileConversationBadge"_s);
        bottom->addWidget(badge, 0, Qt::AlignTop);
    }
    col->addLayout(bottom);
    row->addLayout(col, 1);
    return tile;
}

QWidget* mobileContactTile(const MobileContact& contact, QWidget* parent)
{
    // A plain widget and not a MobilePressCard: a contact has no onTap, no pressed look and no
    // kvToken, so a caller that wants it to react must add that itself.
    auto* tile = new QWidget(parent);
    tile->setObjectName(u"mobileContactTile"_s);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(12);
    row->addWidget(new MobileInitialsAvatar(mobileInitials(contact.name), size::contactAvatar, contact.email));
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    QLabel* name = weightedLabel(styledLabel(contact.name, TextStyle::bodyMedium), QFont::DemiBold);
    name->setObjectName(u"mobileContactName"_s);
    elideToWidth(name);
    col->addWidget(name);
    QLabel* sub = styledLabel(contact.firm + u" · "_s + contact.email, TextStyle::bodySmall);
    sub->setObjectName(u"mobileContactSub"_s);
    setTextTone(sub, TextTone::muted);
    elideToWidth(sub);
    col->addWidget(sub);
    // The stretch gives the texts all the width the avatar leaves, which is the room that both
    // lines are cut to.
    row->addLayout(col, 1);
    return tile;
}

} // namespace kv
