/*
 * Writes fuzz seed inputs to disk as files. WriteSeedCorporaMain checks its one argument, makes
 * the Qt application object and only then calls the makers. It then writes each target's seeds
 * into a folder below the root. Writing stops at the first folder or file that fails, with a line
 * on stderr.
 */
#include "SeedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

bool WriteSeedFiles(const QString& folder, const TSeeds& seeds)
{
    const QDir dir(folder);
    // mkpath on "." makes the folder and any missing parents, and succeeds when the folder already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return false;
    }
    for (const auto& [name, bytes] : seeds) {
        QFile file(dir.filePath(name));
        // An empty seed means its maker failed: the fuzzer tries no input anyway.
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
    }
    return true;
}

int WriteSeedCorporaMain(int argc, char** argv, const std::function<TSeedCorpora()>& makeCorpora)
{
    // Exit code 2 is for wrong usage, 1 for a failed write and 0 when every seed was written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    // Made before makeCorpora runs, since the makers may build Qt objects that need it.
    QCoreApplication application(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const auto& [folder, seeds] : makeCorpora()) {
        if (!WriteSeedFiles(root.filePath(folder), seeds))
            return 1;
    }
    return 0;
}
