// RVFTest
