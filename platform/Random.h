#pragma once

#include <cstdint>
#include <random>

// The process's pseudo-random generator, seeded from the clock at start-up;
// tests reseed it to get repeatable shuffles.
std::mt19937& RandomGenerator();
void Randomize();
void RandomSeed(uint32_t seed);
