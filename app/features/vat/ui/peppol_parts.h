#pragma once
// The pieces the Peppol tab is built of: the network's glyph and word mark, the copy button, the
// access point's rows, the document chips and table, a look-up's details, a provider call's
// line, and the registration, deregistration and catalogue dialogs.
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/vat/logic/peppol_rules.h"
#include "models/company.h"
#include "models/peppol.h"
#include "theme/theme.h"

namespace kv {

class ApiClient;

// What a fact without a value shows.
inline const QString kNoValue = QStringLiteral("-");

// Small muted text that wraps, and text in the amount font at a given size.
QLabel* peppolMuted(const QString& text, TextStyle style = TextStyle::bodySmall);
QLabel* peppolMono(const QString& text, int pixelSize);

// A Material icon drawn once in `colour`, as a label.
QLabel* iconLabel(QStringView name, const QColor& colour, int size);

// The network's glyph in one colour (the registered look is violet).
QIcon peppolIcon(int size, const QColor& colour);
QColor peppolRegisteredColour();

// The network's square glyph beside its word, in the theme's ink, 26 high.
class PeppolLogo : public QWidget {
    Q_OBJECT
public:
    explicit PeppolLogo(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {96, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;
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

// A document type's short name in a thin outlined box, the full identifier as tooltip.
class PeppolDocumentChip : public QLabel {
    Q_OBJECT
public:
    explicit PeppolDocumentChip(const QString& identifier, QWidget* parent = nullptr);
};

// The dossier's supported document types: name and short id, family, description, copy.
class PeppolDocumentTable : public QWidget {
    Q_OBJECT
public:
    explicit PeppolDocumentTable(const std::vector<PeppolDocumentType>& types, QWidget* parent = nullptr);
};

// What a participant look-up answered: registered or not, the identifier, the access point,
// the accepted documents and when and where it was checked.
class PeppolLookupDetails : public QWidget {
    Q_OBJECT
public:
    PeppolLookupDetails(const PeppolLookupResult& result, const QString& zone, QWidget* parent = nullptr);
};

// One call to the provider: method, address, status, duration and time, its error under it.
class PeppolLogRow : public QWidget {
    Q_OBJECT
public:
    PeppolLogRow(const PeppolApiLog& log, const QString& zone, QWidget* parent = nullptr);
};

// The registration's contact details and options; none when cancelled.
QCoro::Task<std::optional<PeppolRegisterInput>> showPeppolRegisterDialog(QWidget* context, Company company,
                                                                        PeppolStatus shown,
                                                                        std::optional<QString> userEmail);
// Why the registration goes; none when cancelled.
QCoro::Task<std::optional<PeppolDeleteInput>> showPeppolDeleteDialog(QWidget* context, QString participantId);
// Every document type of the network, the dossier's own checked.
QCoro::Task<void> showPeppolCatalogue(QWidget* context, ApiClient& api, QString token, QStringList supportedIds);

} // namespace kv
