#include "RVFReader.h"
