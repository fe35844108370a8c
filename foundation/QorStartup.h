#pragma once

// The foundation's start-up in its fixed order (globals, then the CRC
// tables), undone in reverse when the object goes. main() holds one for the
// life of the program; nothing relies on static initialisation order.
class TFoundationUnits
{
public:
    // Raises when the shared database cannot be opened.
    TFoundationUnits();
    ~TFoundationUnits();
    TFoundationUnits(const TFoundationUnits&) = delete;
    TFoundationUnits& operator=(const TFoundationUnits&) = delete;
};
