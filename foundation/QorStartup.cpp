/*
 * Initialises the globals, then the CRC tables; if either throws, the globals are finalised before
 * rethrowing.
 */
#include "QorStartup.h"

#include "foundation/CRC32Fast.h"
#include "foundation/QorGlobal.h"

TFoundationUnits::TFoundationUnits()
{
    try {
        InitQorGlobal();
        InitCRC32Tables();
    } catch (...) {
        FinalizeQorGlobal();
        throw;
    }
}

TFoundationUnits::~TFoundationUnits()
{
    FinalizeQorGlobal();
}
