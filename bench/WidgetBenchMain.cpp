// The main of the benchmarks that lay out text or build widgets: they need
// the application object, but no display.

#include "bench/BenchSupport.h"

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
