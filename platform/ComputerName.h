#pragma once

#include <QString>

#include <functional>

// The computer name that packets and launch requests carry: the system's host
// name unless a test has put its own source in place (nullptr restores the
// system's).
QString ComputerName();
void SetComputerNameSource(std::function<QString()> source);
