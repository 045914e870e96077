#pragma once
// The bare libharu baselines end alike: the document saved to memory, its bytes taken, freed.
#include <QByteArray>

#include <hpdf.h>

namespace kvbench {

inline QByteArray haruBytes(HPDF_Doc doc)
{
    HPDF_SaveToStream(doc);
    QByteArray out(qsizetype(HPDF_GetStreamSize(doc)), Qt::Uninitialized);
    HPDF_UINT32 size = HPDF_UINT32(out.size());
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
    HPDF_Free(doc);
    return out;
}

} // namespace kvbench
