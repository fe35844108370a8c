#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Named seed inputs of a fuzz target, written by the seed programs.
using TSeeds = std::vector<std::pair<QString, QByteArray>>;

// Writes each seed as a file of its name into the folder, made when missing;
// false, with a line on stderr, when one is empty or cannot be written.
[[nodiscard]] bool WriteSeedFiles(const QString& folder, const TSeeds& seeds);

// The seeds of each fuzz target, under the name of its corpus folder.
using TSeedCorpora = std::vector<std::pair<QString, TSeeds>>;

// The whole of a seed program whose one argument is the corpus root: makes
// the application object the makers may need, then writes each target's
// seeds into its folder below the root. The program's exit code.
int WriteSeedCorporaMain(int argc, char** argv, const std::function<TSeedCorpora()>& makeCorpora);
