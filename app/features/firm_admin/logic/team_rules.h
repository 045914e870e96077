#pragma once
// What the firm's team screen shows of a firm and its members, without a widget: the counters,
// the row of numbers under the firm card, the looks of roles and badges, the colour a name is
// given, who may do what on a member's row, the chips of a dossier, and the marker of the row
// whose action runs.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/firm.h"
#include "util/hue.h"
#include "util/tone.h"

namespace kv::team {

// Lists 740 wide and wider show the members with a header row and columns.
inline constexpr int kWideListWidth = 740;
// Windows narrower than this show the firm card in its compact form.
inline constexpr int kCompactCardWidth = 600;
inline bool wideMembersList(int width) { return width >= kWideListWidth; }
inline bool compactFirmCard(int windowWidth) { return windowWidth < kCompactCardWidth; }

// Rows entering one after another; rows not first on screen appear at once.
inline constexpr int kEntranceStepMs = 20;
int entranceDelayMs(int index, int rowsFirstShown);

// The singular key's text for exactly one, else the plural key's with {n}.
QString countLabel(qsizetype n, const QString& oneKey, const QString& manyKey);

// The six looks of the team's badges; each has a light colour and a lighter twin on a dark
// ground (the screens pick it).
enum class TeamTone { violet, sky, green, amber, red, slate };
Tone toneOf(TeamTone tone);

struct RoleLook {
    QString labelKey;
    QString icon;
    TeamTone tone;
};
// Firm roles in the order every list shows them.
const QStringList& firmRoles();
// Dossier roles in their order.
const QStringList& dossierRoles();
// A role outside the four gets the encoder's icon and tone, its own label key.
RoleLook roleLook(const QString& role);

// The eight colours a name may be given, in their fixed order, as the theme's tones and hues.
struct AvatarShade {
    std::optional<Tone> tone;
    std::optional<Hue> hue;
};
// 32-bit FNV-1a over the UTF-16 code units of the trimmed, lower-cased seed, folded to 0..7.
int avatarIndex(const QString& seed);
AvatarShade avatarShade(int index);
// A member's colour seed: the name unless blank, else the e-mail.
QString memberSeed(const FirmMember& member);
// A firm's: its name, else its public token.
QString firmSeed(const Firm& firm);

// One labelled detail under the firm card.
struct FirmDetail {
    enum class Kind { enterpriseNumber, vatNumber, email, country } kind;
    QString labelKey;
    QString value; // the number or e-mail as stored; the country code in capitals
};
std::vector<FirmDetail> firmDetails(const Firm& firm);
QString digitsOf(const QString& text);

// What a member's row offers.
enum class TempPasswordBadge { none, pending, expired };
struct MemberRowRules {
    bool roleMenu = false; // the role badge opens the menu (its arrow shows)
    bool roleMenuEnabled = false;
    bool activationSwitch = false;
    bool actions = false; // the actions column, or the spinner on the busy row
    bool spinner = false;
    bool keyButton = false;
    bool keyRefused = false; // muted key, disabled entries, the reason's line
    std::optional<QString> reasonKey;
    bool assignButton = false;
    TempPasswordBadge tempPassword = TempPasswordBadge::none;
    QString sourceKey;
    TeamTone sourceTone = TeamTone::slate;
};

// The marker of the row whose action runs: a member, a dossier, or the member being added.
struct BusyMarker {
    enum class Kind { none, member, dossier, adding } kind = Kind::none;
    std::int64_t memberId = 0;
    QString dossierToken;

    static BusyMarker member(std::int64_t id) { return {Kind::member, id, {}}; }
    static BusyMarker dossier(QString token) { return {Kind::dossier, 0, std::move(token)}; }
    static BusyMarker adding() { return {Kind::adding, 0, {}}; }
    bool isNone() const { return kind == Kind::none; }
    bool operator==(const BusyMarker&) const = default;
};

// The screen's marker: one at a time; an action that starts takes it over, and whichever ends
// first clears it.
class BusyState {
public:
    const BusyMarker& current() const { return m_marker; }
    bool idle() const { return m_marker.isNone(); }
    void begin(BusyMarker marker) { m_marker = std::move(marker); }
    void end() { m_marker = {}; }

private:
    BusyMarker m_marker;
};

MemberRowRules memberRowRules(const Firm& firm, const FirmMember& member, const BusyMarker& busy);

// A chip on a member's row or a dossier's card.
struct Chip {
    QString label;
    bool highlighted = false; // the violet look; else muted
};
// The member's dossiers: the one all-dossiers chip, one per dossier, or none.
std::vector<Chip> memberChips(const FirmMember& member);
// The people of a dossier: active full-access members first, then its own entries (muted when
// inactive). The lists are not merged.
std::vector<Chip> dossierChips(const Firm& firm, const FirmCompany& company);

// How a refused write is told: 422 opens the "team.cannot" dialog, anything else a snack.
enum class ErrorShown { dialog, snack };
ErrorShown errorShownFor(std::optional<int> status);

} // namespace kv::team
