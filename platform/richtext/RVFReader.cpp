#include "RVFReader.h"

TRVFReadResult ReadRVF(const QByteArray&, TRVDocument&, const TRVFReadOptions&)
{
    return { false, QStringLiteral("not implemented") };
}
