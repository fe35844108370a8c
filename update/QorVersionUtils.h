#pragma once

#include <QString>

// A version for display: "3.2.0" shows as "3.2", "3.2.1" as it is; a text
// without three dot-separated numbers comes back unchanged.
QString FormatVersionString(const QString& AVersion);
