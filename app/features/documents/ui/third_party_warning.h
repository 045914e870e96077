#pragma once
// The warning a document carries about its third party (deleted in the sibling product, a
// customer's VAT number no longer valid at VIES, a company gone inactive): its one text and
// the small amber mark that shows it in the documents' rows.
#include <QString>
#include <QWidget>

#include "models/document.h"

namespace kv {

// The text of the warning in the interface language; {since} is the warning's calendar date
// in the user's date pattern (no shift for the time zone), or "documents.warning.unknown_date".
QString thirdPartyWarningMessage(const ThirdPartyWarning& warning);

// An amber warning icon whose tooltip is thirdPartyWarningMessage of its warning.
class ThirdPartyWarningIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 16;

    explicit ThirdPartyWarningIcon(ThirdPartyWarning warning, int size = kDefaultSize, QWidget* parent = nullptr);
    const ThirdPartyWarning& warning() const { return m_warning; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    ThirdPartyWarning m_warning;
    int m_size;
};

} // namespace kv
