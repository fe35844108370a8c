/*
 * Keeps one Mersenne Twister generator for the process, seeded either from clock ticks folded to
 * 32 bits or from a given number.
 */
#include "Random.h"

#include <chrono>

std::mt19937& RandomGenerator()
{
    static std::mt19937 generator;
    return generator;
}

void Randomize()
{
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    RandomGenerator().seed(static_cast<uint32_t>(ticks ^ (ticks >> 32)));
}

void RandomSeed(uint32_t seed)
{
    RandomGenerator().seed(seed);
}
