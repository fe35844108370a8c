#include "RVFWriter.h"

QByteArray WriteRVF(const TRVDocument&, TRVFMode)
{
    return {};
}
