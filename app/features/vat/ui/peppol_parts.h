#pragma once
// The pieces the Peppol tab is built of beside the kit's marks: the network's word mark, the
// document table, a provider call's line, and the registration, deregistration and catalogue
// dialogs.
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/vat/logic/peppol_rules.h"
#include "kit/controls/list_paging.h"
#include "kit/controls/peppol_marks.h"
#include "models/company.h"
#include "models/peppol.h"
#include "theme/theme.h"

class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;

// What a fact without a value shows.
inline const QString kNoValue = QStringLiteral("-");

// A Material icon drawn once in `colour`, as a label.
QLabel* iconLabel(QStringView name, const QColor& colour, int size);

// The network's square glyph beside its word, in the theme's ink, 26 high.
class PeppolLogo : public QWidget {
    Q_OBJECT
public:
    explicit PeppolLogo(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {96, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// The dossier's supported document types: name and short id, family, description, copy. The
// list is the service's: fifty rows, then fifty more each time the button under them is pressed.
class PeppolDocumentTable : public QWidget {
    Q_OBJECT
public:
    explicit PeppolDocumentTable(const std::vector<PeppolDocumentType>& types, QWidget* parent = nullptr);
    int shownRows() const { return m_shown; }

private:
    void showRows();

    std::vector<PeppolDocumentType> m_types;
    ListPaging m_paging;
    int m_shown = 0;
    QVBoxLayout* m_layout = nullptr;
    QPushButton* m_more = nullptr;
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
QCoro::Task<void> showPeppolCatalogue(QWidget* context, ApiClient& api, DossierToken token, QStringList supportedIds);

} // namespace kv
