#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// Named seed inputs of a fuzz target, written by the seed programs.
using TSeeds = std::vector<std::pair<QString, QByteArray>>;

// Writes each seed as a file of its name into the folder, made when missing;
// false, with a line on stderr, when one is empty or cannot be written.
[[nodiscard]] bool WriteSeedFiles(const QString& folder, const TSeeds& seeds);
