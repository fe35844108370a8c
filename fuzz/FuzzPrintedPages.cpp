// A document built from the input's bytes as the generated print tests
// build theirs (each byte a choice: kind of part, sizes, alignments, page
// size), printed through the print path into a printer that records what
// each page draws: every word once, every line, picture and horizontal line
// whole on one page, pictures apart, no page but the last left half empty
// for no reason the printout shows.

#include "fuzz/FuzzGuiApplication.h"
#include "tests/support/PrintedDocuments.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TByteChoices choices(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const TGeneratedDocument generated = GenerateDocument(choices, kPrintedWholeScope);
    QRectF printable;
    const std::vector<TDrawnPage> pages
        = PrintRecorded(generated.Document, generated.Style, generated.PageSize, &printable);
    const std::vector<std::string> faults = PrintoutFaults(pages, printable, generated.Expected);
    if (!faults.empty()) {
        std::fprintf(stderr, "%zu faults, the first: %s\n", faults.size(), faults.front().c_str());
        __builtin_trap();
    }
    return 0;
}
