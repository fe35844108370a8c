/*
 * Returns what the installed source gives, if one is set, and otherwise the system's host name;
 * the source is held in a function-local static.
 */
#include "ComputerName.h"

#include <QSysInfo>

namespace {

std::function<QString()>& ComputerNameSource()
{
    static std::function<QString()> source;
    return source;
}

} // namespace

QString ComputerName()
{
    const auto& source = ComputerNameSource();
    return source ? source() : QSysInfo::machineHostName();
}

void SetComputerNameSource(std::function<QString()> source)
{
    ComputerNameSource() = std::move(source);
}
