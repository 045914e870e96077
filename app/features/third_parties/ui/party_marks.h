#pragma once
// The small read-only marks of a party: whether it is a private individual or a business, its
// activity at the company register, and its 30bis withholding obligation. Each is a painting
// (for lists that paint their cells) and a widget around that painting, with its tooltip.
#include <QDateTime>
#include <QString>
#include <QWidget>

#include "models/third_party.h"
#include "util/party_kind.h"

class QPainter;

namespace kv {

// Each paints at the left of `box`, centred vertically, and answers the width it took (0 for
// a party that shows nothing).
int paintPartyKindBadge(QPainter& painter, const QRect& box, const PartyKindGuess& guess);
int paintActivityMark(QPainter& painter, const QRect& box, const ThirdParty& party);
int paintRetainmentBadge(QPainter& painter, const QRect& box, const ThirdParty& party);
// The room a row keeps at the right of a party's name for its pending-sync, activity and (in a
// Belgian dossier) retention marks.
int partyNameMarksWidth(const ThirdParty& party, bool belgian);
// The bank behind the party's IBAN (and BIC) as an 18-point badge at the left of `box`; answers
// the width taken, 0 when no bank is known for the account.
int paintBankAccountBadge(QPainter& painter, const QRect& box, const ThirdParty& party);
// The name of that bank (the badge's tooltip), empty when none is known.
QString bankAccountTooltip(const ThirdParty& party);

// The day a register gives (inactive since): its own day in every zone.
QString partyRegisterDay(const std::optional<QDateTime>& at);
// The day of a moment (a check, a change seen): the user's day in `zone`, not the machine's.
QString partyMomentDay(const QString& zone, const std::optional<QDateTime>& at);

QString partyKindTooltip(const PartyKindGuess& guess);
// Empty for an activity that shows no mark; its days of checks and changes told in `zone`.
QString activityTooltip(const ThirdParty& party, const QString& zone);
// Empty for a party without the obligation.
QString retainmentTooltip(const ThirdParty& party);

// One of the marks above as a widget, sized to what it paints.
class PartyMark : public QWidget {
    Q_OBJECT
public:
    enum class Kind { partyKind, activity, retainment };

    // `zone`: the user's, in which the activity's days are told.
    PartyMark(Kind kind, ThirdParty party, QString zone, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyTexts();
    int paint(QPainter& painter, const QRect& box) const;

    Kind m_kind;
    ThirdParty m_party;
    QString m_zone;
};

} // namespace kv
