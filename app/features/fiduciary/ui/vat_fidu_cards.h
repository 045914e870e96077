#pragma once
// The firm's cards under the VAT tab's own: the client listing's checks and official file, the
// intra-Community list of a month or quarter, and the re-reading of an Intervat file made
// elsewhere. The tab makes them anew each time it reloads its year: nothing of them is kept.
#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "models/company.h"
#include "models/json_read.h"
#include "util/picked_file.h"

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace kv {

class ApiClient;
class FiduLoader;
class SelectField;

class ClientListingExtras : public QWidget {
    Q_OBJECT
public:
    ClientListingExtras(ApiClient& api, Company company, int year, QWidget* parent = nullptr);
    QCoro::Task<void> downloadXml();
    bool busy() const { return m_busy; }

private:
    QWidget* body(const Json& answer);
    void applyBusy();

    ApiClient& m_api;
    Company m_company;
    int m_year;
    bool m_representative = false;
    QString m_turnover;
    bool m_busy = false;
    QPointer<QAbstractButton> m_download;
    QPointer<QLineEdit> m_turnoverField;
    QPointer<QLabel> m_turnoverRefusal;
};

class IntracomListingCard : public QWidget {
    Q_OBJECT
public:
    // `today` stands for the device's date, from which the first period is taken.
    IntracomListingCard(ApiClient& api, Company company, int year, QString periodType,
                        QDate today = QDate::currentDate(), QWidget* parent = nullptr);
    int period() const { return m_period; }
    void choosePeriod(int period);
    QCoro::Task<void> downloadXml();
    bool busy() const { return m_busy; }

private:
    QWidget* body(const Json& answer);
    void makeLoader();
    void applyBusy();

    ApiClient& m_api;
    Company m_company;
    int m_year;
    QString m_periodType;
    int m_period = 1;
    std::optional<bool> m_representative;
    bool m_busy = false;
    QVBoxLayout* m_loaderArea = nullptr;
    QPointer<SelectField> m_periodSelect;
    QPointer<QAbstractButton> m_download;
};

class IntervatRereadCard : public QWidget {
    Q_OBJECT
public:
    IntervatRereadCard(ApiClient& api, Company company, QWidget* parent = nullptr);
    // Removes its private copy of a file handed over as bytes.
    ~IntervatRereadCard() override;
    QCoro::Task<void> pick();
    // Reads back `file`; one handed over as bytes goes from a private copy kept for the
    // regenerated file, until another file is read or the card goes.
    QCoro::Task<void> send(PickedFile file);
    QCoro::Task<void> regenerate();
    const QString& ownCopy() const { return m_ownCopy; }
    bool busy() const { return m_busy; }
    const std::optional<Json>& answer() const { return m_answer; }

private:
    void showAnswer();
    void applyBusy();
    void dropOwnCopy();

    ApiClient& m_api;
    Company m_company;
    std::optional<QString> m_fileName;
    QString m_filePath;
    QString m_ownCopy;
    std::optional<Json> m_answer;
    bool m_keepSelf = false;
    bool m_busy = false;
    QPointer<QAbstractButton> m_pick;
    QPointer<QWidget> m_pickRing;
    QPointer<QAbstractButton> m_regenerate;
    QVBoxLayout* m_answerArea = nullptr;
};

// The three cards, one above the other, for the year the tab shows and its period type
// ("monthly"; anything else counts as quarterly).
QWidget* vatFiduCards(ApiClient& api, Company company, int year, QString periodType);

} // namespace kv
