#pragma once
// The Peppol network's marks and a participant look-up's details, as the registration screen
// and the third parties' sheet show them: the glyph in the colour of a registration, the copy
// button, the access point's rows, the document chips and the details of one look-up.
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <optional>

#include "models/peppol.h"
#include "theme/theme.h"

class QVariantAnimation;

namespace kv {

// Small muted text that wraps, and text in the amount font at a given size.
QLabel* peppolMuted(const QString& text, TextStyle style = TextStyle::bodySmall);
QLabel* peppolMono(const QString& text, int pixelSize);

// The registered look is violet; not registered the muted ink at 45 %, never checked at 25 %.
QColor peppolRegisteredColour();
QColor peppolMarkColour(std::optional<bool> registered);

// The network's glyph in one colour.
QIcon peppolIcon(int size, const QColor& colour);

// The glyph in the colour of `registered`, with a tooltip saying it (or `tooltip` when given);
// it follows the theme.
class PeppolMark : public QWidget {
    Q_OBJECT
public:
    PeppolMark(int size, bool registered, QWidget* parent = nullptr);
    void setRegistered(bool registered, const QString& tooltip = {});
    bool isRegistered() const { return m_registered; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    bool m_registered = false;
};

// What a party's mark says: a check queued or running, never checked, else registered or not.
QString animatedPeppolMarkTooltip(std::optional<bool> registered, bool pending);

// The pulse of a pending Peppol mark: its opacity goes from 0.25 to 0.9 and back, 0.9 s each
// way on an ease-in-out curve, for as long as it runs; idle, it stands at full opacity. A list
// that paints its rows (one delegate for every party) runs one and repaints on `changed`, so
// its pending marks pulse together as the mark's own widget does. Under reduced motion it does
// not run.
class PeppolPulse : public QObject {
    Q_OBJECT
public:
    explicit PeppolPulse(QObject* parent = nullptr);
    void setRunning(bool on);
    bool running() const;
    double opacity() const;
    // Moves the pulse to a moment of its cycle (milliseconds into the current way).
    void seek(int ms);

Q_SIGNALS:
    void changed();

private:
    QVariantAnimation* m_animation = nullptr; // made at its first run
    bool m_wanted = false;
};

// A party's Peppol mark while its state may still be coming: registered in violet, not
// registered at 45 % of the muted ink, never checked (`registered` none) at 25 %. While a
// check of the party is pending the mark pulses between 0.25 and 0.9 of its opacity, 0.9 s
// each way; a change of state swaps the mark over 420 ms, the new one fading in and growing
// from 60 % while the old one fades out. Under reduced motion it neither pulses nor swaps.
class AnimatedPeppolMark : public QWidget {
    Q_OBJECT
public:
    AnimatedPeppolMark(int size, std::optional<bool> registered, bool pending, QWidget* parent = nullptr);
    void setState(std::optional<bool> registered, bool pending);
    std::optional<bool> registered() const { return m_registered; }
    bool pending() const { return m_pending; }
    bool pulsing() const;
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyPulse();

    int m_size;
    std::optional<bool> m_registered;
    bool m_pending = false;
    // The mark being replaced while a swap runs.
    std::optional<std::optional<bool>> m_previous;
    PeppolPulse* m_pulse = nullptr; // made at its first use
    QVariantAnimation* m_swap = nullptr;
};

// Puts its text on the clipboard and says so.
class PeppolCopyButton : public QToolButton {
    Q_OBJECT
public:
    explicit PeppolCopyButton(QString text, QWidget* parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Whether one of the four values is there (an empty text counts).
bool peppolAccessPointHasValue(const PeppolAccessPoint& point);

// Provider, SMP host, endpoint and technical contact; a row without a value is left out.
class PeppolAccessPointRows : public QWidget {
    Q_OBJECT
public:
    explicit PeppolAccessPointRows(const PeppolAccessPoint& point, QWidget* parent = nullptr);
};

// A document type as a chip reads it: a directory that answers with plain kinds ("invoice",
// "credit_note") gets their words; a full identifier its document's short name.
QString peppolDocumentChipText(const QString& identifier);

// A document type's short name in a thin outlined box, the full identifier as tooltip.
class PeppolDocumentChip : public QLabel {
    Q_OBJECT
public:
    explicit PeppolDocumentChip(const QString& identifier, QWidget* parent = nullptr);
};

// What a participant look-up answered: registered or not, the identifier, the access point,
// the accepted documents and when and where it was checked (in the user's zone).
class PeppolLookupDetails : public QWidget {
    Q_OBJECT
public:
    PeppolLookupDetails(const PeppolLookupResult& result, const QString& zone, QWidget* parent = nullptr);
};

} // namespace kv
