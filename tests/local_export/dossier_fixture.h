#pragma once
// The hand-checked dossier that the report and writer tests share (three journals, a gap, an
// out-of-period entry, a reversal, VAT at 6 and 21 %, a bank journal, documents, assets, VAT
// periods, a listing and statements), read from the folder KV_DOSSIER_DIR names: the build
// defines it for each source that includes this header.
#include <QFile>
#include <QString>
#include <QStringList>

#include "local_export/data/local_data.h"

namespace kvtest {

// Every export type the dossier has a report for.
inline const QStringList& dossierReportCodes()
{
    static const QStringList codes{
        QStringLiteral("journals"),         QStringLiteral("purchases"),         QStringLiteral("sales"),
        QStringLiteral("financial"),        QStringLiteral("miscellaneous"),     QStringLiteral("general-ledger"),
        QStringLiteral("trial-balance"),    QStringLiteral("balance-by-period"), QStringLiteral("financial-statements"),
        QStringLiteral("customer-balance"), QStringLiteral("supplier-balance"),  QStringLiteral("aged-customers"),
        QStringLiteral("aged-suppliers"),   QStringLiteral("third-parties"),     QStringLiteral("accounts"),
        QStringLiteral("fixed-assets"),     QStringLiteral("documents"),         QStringLiteral("bank-statements"),
        QStringLiteral("vat-summary"),      QStringLiteral("vat-declaration"),   QStringLiteral("customer-listing")};
    return codes;
}

inline QString dossierDir() { return QStringLiteral(KV_DOSSIER_DIR); }

inline kv::LocalDataset fixtureDossier()
{
    QFile file(dossierDir() + QStringLiteral("/dossier.json"));
    return kv::LocalDataset::fromJson(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

} // namespace kvtest
