#include "RVFFixtures.h"
